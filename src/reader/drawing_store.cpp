/*
 * Finds the pages, shapes and pictures of a drawing by walking its nested Office drawing records.
 * pictureIndex first lists the stored pictures in order; readDrawingStore then goes through the
 * drawings, and collectShapes ties a shape to a picture by its 1-based position in that list.
 * forEachRecord does the walking, and recordAt refuses a record that does not fit its container,
 * which ends the walk at that level. Pictures get bytes of their own, while a Record holds offsets
 * that mean something only with the buffer it was read from.
 */
#include "drawing_store.h"

#include <QtEndian>
#include <functional>
#include <optional>

namespace glintmark::reader {

namespace {

constexpr int maxDepth = 64;
// 256 MiB. A compressed metafile that declares more is left without bytes.
constexpr qint64 maxInflatedBytes = qint64(256) << 20;

struct Record {
    quint16 version = 0;
    quint16 instance = 0;
    quint16 type = 0;
    qsizetype contents = 0; // offset of the contents
    qsizetype length = 0;
};

// The eight header bytes are a 16-bit word with the version in the low 4 bits and the instance in
// the upper 12, a 16-bit type and a 32-bit length: a first word of 0x46A0 gives version 0 and
// instance 0x46A. The length does not count the header.
std::optional<Record> recordAt(const QByteArray& data, qsizetype offset, qsizetype end)
{
    if (offset < 0 || offset + 8 > end || end > data.size())
        return std::nullopt;
    const quint16 head = qFromLittleEndian<quint16>(data.constData() + offset);
    Record r;
    r.version = head & 0xF;
    r.instance = head >> 4;
    r.type = qFromLittleEndian<quint16>(data.constData() + offset + 2);
    r.length = qFromLittleEndian<quint32>(data.constData() + offset + 4);
    r.contents = offset + 8;
    if (r.length < 0 || r.contents + r.length > end)
        return std::nullopt;
    return r;
}

// Calls visit for each record between begin and end; Publisher adds four
// bytes after its drawing-group and drawing containers.
void forEachRecord(const QByteArray& data, qsizetype begin, qsizetype end, const std::function<void(const Record&)>& visit)
{
    qsizetype offset = begin;
    for (int guard = 0; guard < 1'000'000; ++guard) {
        const auto r = recordAt(data, offset, end);
        if (!r)
            return;
        visit(*r);
        // A 0xF002 record at offset 0 with length 100 is followed by one at 8 + 100 + 4 = 112.
        offset = r->contents + r->length + ((r->type == 0xF000 || r->type == 0xF002) ? 4 : 0);
    }
}

// The record's instance is its number of entries, six bytes apiece: a 16-bit key and a 32-bit
// value. The key's top two bits are flags and are masked off, so 0x4104 matches 0x0104. The first
// match wins, and a count larger than the record holds stops at its end.
std::optional<quint32> propertyOf(const QByteArray& data, const Record& options, quint16 id)
{
    const int count = options.instance;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = options.contents + i * 6;
        if (at + 6 > options.contents + options.length)
            break;
        const quint16 key = qFromLittleEndian<quint16>(data.constData() + at) & 0x3FFF;
        if (key == (id & 0x3FFF))
            return qFromLittleEndian<quint32>(data.constData() + at + 2);
    }
    return std::nullopt;
}

void collectShapes(const QByteArray& data, const Record& group, int depth, const QList<PictureData>& pictures,
                   PageModel& page)
{
    if (depth > maxDepth)
        return;
    forEachRecord(data, group.contents, group.contents + group.length, [&](const Record& r) {
        if (r.type == 0xF003) {
            collectShapes(data, r, depth + 1, pictures, page);
            return;
        }
        if (r.type != 0xF004)
            return;
        bool isGroup = false;
        std::optional<quint32> pib, text;
        forEachRecord(data, r.contents, r.contents + r.length, [&](const Record& part) {
            // The flags follow a four-byte shape id; bit 0 marks a group.
            if (part.type == 0xF00A && part.length >= 8)
                isGroup = qFromLittleEndian<quint32>(data.constData() + part.contents + 4) & 0x1;
            if (part.type == 0xF00B) {
                pib = propertyOf(data, part, 0x0104);
                text = propertyOf(data, part, 0x0080);
            }
        });
        if (isGroup)
            return; // a group's own record, not a shape
        ShapeModel shape;
        // The picture number counts from 1, so 3 means pictures.at(2). Zero, a number past the
        // list or an entry without bytes leaves the shape without a picture, but it is still
        // appended and keeps its place.
        if (pib && *pib >= 1 && *pib <= quint32(pictures.size()) && !pictures.at(int(*pib - 1)).bytes.isEmpty())
            shape.picture = pictures.at(int(*pib - 1));
        shape.hasTextFrame = text.has_value() && !shape.picture;
        page.shapes.append(shape);
    });
}

} // namespace

PictureData pictureFromBlip(const QByteArray& record)
{
    const auto r = recordAt(record, 0, record.size());
    if (!r)
        return {};
    const quint16 instance = r->instance;
    PictureData picture;
    // Bytes before the picture data: one 16-byte id, or two for the other instances, plus a tag
    // byte for bitmaps. That makes 16 or 32 for metafiles and 17 or 33 for the rest.
    qsizetype skip = 17;
    bool metafile = false;
    switch (r->type) {
    case 0xF01A: picture.kind = PictureKind::Emf; metafile = true; skip = instance == 0x3D4 ? 16 : 32; break;
    case 0xF01B: picture.kind = PictureKind::Wmf; metafile = true; skip = instance == 0x216 ? 16 : 32; break;
    case 0xF01C: picture.kind = PictureKind::Pict; metafile = true; skip = instance == 0x542 ? 16 : 32; break;
    case 0xF01D: picture.kind = PictureKind::Jpeg; skip = (instance == 0x46A || instance == 0x6E2) ? 17 : 33; break;
    case 0xF02A: picture.kind = PictureKind::Jpeg; skip = (instance == 0x46B || instance == 0x6E3) ? 17 : 33; break;
    case 0xF01E: picture.kind = PictureKind::Png; skip = instance == 0x6E0 ? 17 : 33; break;
    case 0xF01F: picture.kind = PictureKind::Dib; skip = instance == 0x7A8 ? 17 : 33; break;
    case 0xF029: picture.kind = PictureKind::Tiff; skip = instance == 0x6E4 ? 17 : 33; break;
    default: return {};
    }
    const qsizetype start = r->contents + skip;
    const qsizetype end = r->contents + r->length;
    if (start > end)
        return {};
    // The record may be a view into a larger buffer: the picture gets bytes of its own.
    if (!metafile) {
        picture.bytes = QByteArray(record.constData() + start, end - start);
        picture.kind = sniffPictureKind(picture.bytes, picture.kind);
        return picture;
    }
    // The metafile header: size, bounds, size in EMU, saved size, compression, filter.
    if (start + 34 > end)
        return {};
    const quint32 size = qFromLittleEndian<quint32>(record.constData() + start);
    const quint8 compression = quint8(record.at(start + 32));
    const QByteArray body = QByteArray::fromRawData(record.constData() + start + 34, end - start - 34);
    if (compression == 0xFE) {
        // Stored uncompressed. body is a view into record, so the bytes are copied.
        picture.bytes = QByteArray(body.constData(), body.size());
    } else if (compression == 0 && size > 0 && qint64(size) <= maxInflatedBytes) {
        // qUncompress wants the unpacked size in front, big-endian, while the record has it
        // little-endian: 1000 becomes 00 00 03 E8. It returns an empty array when the data is bad.
        QByteArray prefixed(4, '\0');
        qToBigEndian(size, prefixed.data());
        picture.bytes = qUncompress(prefixed + body);
    }
    if (!picture.bytes.isEmpty())
        picture.kind = sniffPictureKind(picture.bytes, picture.kind);
    return picture;
}

// Counts property records that name a picture, without checking that the number leads to one, so
// the result can exceed the number of shapes that get a picture in readDrawingStore.
int countPicturePlacements(const QByteArray& escher)
{
    int count = 0;
    std::function<void(const Record&, int)> visit = [&](const Record& container, int depth) {
        if (depth > maxDepth)
            return;
        forEachRecord(escher, container.contents, container.contents + container.length, [&](const Record& r) {
            if (r.type == 0xF003 || r.type == 0xF004)
                visit(r, depth + 1);
            else if (r.type == 0xF00B && propertyOf(escher, r, 0x0104))
                ++count;
        });
    };
    forEachRecord(escher, 0, escher.size(), [&](const Record& top) {
        if (top.type == 0xF002)
            visit(top, 0);
    });
    return count;
}

QList<PictureData> pictureIndex(const QByteArray& escher, const QByteArray& delay)
{
    QList<PictureData> pictures;
    forEachRecord(escher, 0, escher.size(), [&](const Record& top) {
        if (top.type != 0xF000)
            return;
        forEachRecord(escher, top.contents, top.contents + top.length, [&](const Record& store) {
            if (store.type != 0xF001)
                return;
            forEachRecord(escher, store.contents, store.contents + store.length, [&](const Record& entry) {
                PictureData picture;
                if (entry.type == 0xF007 && entry.length >= 36) {
                    if (entry.length > 36) { // the picture sits inside the entry
                        picture = pictureFromBlip(
                            QByteArray::fromRawData(escher.constData() + entry.contents + 36, entry.length - 36));
                    } else {
                        // An entry of exactly 36 bytes points into delay instead: size at 20,
                        // offset at 28. The sum below is made in 64 bits so that it cannot wrap.
                        const quint32 size = qFromLittleEndian<quint32>(escher.constData() + entry.contents + 20);
                        const quint32 offset = qFromLittleEndian<quint32>(escher.constData() + entry.contents + 28);
                        if (qint64(offset) + size <= delay.size())
                            picture = pictureFromBlip(QByteArray::fromRawData(delay.constData() + offset, size));
                    }
                }
                // Appended even when empty: shapes refer to pictures by position, and a skipped
                // entry would shift the later ones.
                pictures.append(picture);
            });
        });
    });
    return pictures;
}

DocumentModel readDrawingStore(const QByteArray& escher, const QByteArray& delay)
{
    DocumentModel model;
    const QList<PictureData> pictures = pictureIndex(escher, delay);
    forEachRecord(escher, 0, escher.size(), [&](const Record& top) {
        if (top.type != 0xF002)
            return;
        PageModel page;
        collectShapes(escher, top, 0, pictures, page);
        // A drawing without shapes gives no page, so a page's index can be lower than its
        // drawing's.
        if (!page.shapes.isEmpty())
            model.pages.append(page);
    });
    return model;
}

} // namespace glintmark::reader
