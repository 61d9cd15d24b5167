#include "drawing_records.h"

#include "drawing_constants.h"
#include "format/container/byte_view.h"

namespace glintmark::format {

std::optional<DrawingRecord> drawingRecordAt(const QByteArray& data, qsizetype offset, qsizetype end)
{
    if (offset < 0 || offset + 8 > end || end > data.size())
        return std::nullopt;
    const ByteView view{data};
    const quint16 head = view.u16(offset);
    DrawingRecord r;
    // The low four bits are the version and the upper twelve the instance: 0x6E01 gives version 1,
    // instance 0x6E0.
    r.version = head & 0xF;
    r.instance = head >> 4;
    r.type = view.u16(offset + 2);
    r.length = view.u32(offset + 4);
    r.contents = offset + 8;
    if (r.length < 0 || r.contents + r.length > end)
        return std::nullopt;
    return r;
}

void forEachDrawingRecord(const QByteArray& data, qsizetype begin, qsizetype end,
                          const std::function<void(const DrawingRecord&)>& visit)
{
    qsizetype offset = begin;
    // Each step moves on by at least the eight header bytes; the guard also stops a walk after a
    // million records.
    for (int guard = 0; guard < 1'000'000; ++guard) {
        const auto r = drawingRecordAt(data, offset, end);
        if (!r)
            return;
        visit(*r);
        offset = r->contents + r->length
            + ((r->type == drawing_record::drawingGroup || r->type == drawing_record::drawing) ? 4 : 0);
    }
}

std::optional<quint32> drawingRecordValue(const QByteArray& data, const DrawingRecord& record, quint16 id,
                                          qsizetype skip, int count)
{
    const ByteView view{data};
    for (int i = 0; i < count; ++i) {
        const qsizetype at = record.contents + skip + qsizetype(i) * 6;
        if (at + 6 > record.contents + record.length)
            break;
        // The top two bits of a stored id are flags, so 0x4104 matches 0x0104. The first match is
        // returned.
        if ((view.u16(at) & 0x3FFF) == (id & 0x3FFF))
            return view.u32(at + 2);
    }
    return std::nullopt;
}

std::optional<QByteArray> drawingComplexOption(const QByteArray& data, const DrawingRecord& options, quint16 id)
{
    constexpr quint16 complexFlag = 0x8000;
    const ByteView view{data};
    const qsizetype end = options.contents + options.length;
    // Complex data starts after the whole table: with three entries, 18 bytes into the contents.
    qsizetype complexAt = options.contents + qsizetype(options.instance) * 6;
    for (int i = 0; i < options.instance; ++i) {
        const qsizetype at = options.contents + qsizetype(i) * 6;
        if (at + 6 > end || complexAt > end)
            return std::nullopt;
        const quint16 key = view.u16(at);
        // A simple entry keeps its value in the table and takes no room after it.
        if (!(key & complexFlag))
            continue;
        const quint32 length = view.u32(at + 2);
        if (length > quint32(end - complexAt))
            return std::nullopt; // a length past the record: nothing after it can be trusted
        if ((key & 0x3FFF) == (id & 0x3FFF))
            return data.mid(complexAt, qsizetype(length));
        // Data of earlier complex entries must be stepped over, even when unwanted, to reach the
        // right one.
        complexAt += qsizetype(length);
    }
    return std::nullopt;
}

} // namespace glintmark::format
