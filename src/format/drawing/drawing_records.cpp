#include "drawing_records.h"

#include <QtEndian>

namespace glintmark::reader {

std::optional<DrawingRecord> drawingRecordAt(const QByteArray& data, qsizetype offset, qsizetype end)
{
    if (offset < 0 || offset + 8 > end || end > data.size())
        return std::nullopt;
    const quint16 head = qFromLittleEndian<quint16>(data.constData() + offset);
    DrawingRecord r;
    r.version = head & 0xF;
    r.instance = head >> 4;
    r.type = qFromLittleEndian<quint16>(data.constData() + offset + 2);
    r.length = qFromLittleEndian<quint32>(data.constData() + offset + 4);
    r.contents = offset + 8;
    if (r.length < 0 || r.contents + r.length > end)
        return std::nullopt;
    return r;
}

void forEachDrawingRecord(const QByteArray& data, qsizetype begin, qsizetype end,
                          const std::function<void(const DrawingRecord&)>& visit)
{
    qsizetype offset = begin;
    for (int guard = 0; guard < 1'000'000; ++guard) {
        const auto r = drawingRecordAt(data, offset, end);
        if (!r)
            return;
        visit(*r);
        offset = r->contents + r->length + ((r->type == 0xF000 || r->type == 0xF002) ? 4 : 0);
    }
}

std::optional<quint32> drawingRecordValue(const QByteArray& data, const DrawingRecord& record, quint16 id,
                                          qsizetype skip, int count)
{
    for (int i = 0; i < count; ++i) {
        const qsizetype at = record.contents + skip + qsizetype(i) * 6;
        if (at + 6 > record.contents + record.length)
            break;
        if ((qFromLittleEndian<quint16>(data.constData() + at) & 0x3FFF) == (id & 0x3FFF))
            return qFromLittleEndian<quint32>(data.constData() + at + 2);
    }
    return std::nullopt;
}

} // namespace glintmark::reader
