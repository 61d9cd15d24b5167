#include "drawing_store.h"

#include "drawing_constants.h"
#include "drawn_shapes.h"
#include "format/container/byte_view.h"

#include <QtEndian>

namespace glintmark::format {

namespace {

// 268,435,456 bytes; a compressed metafile whose header states more is left without bytes.
constexpr qint64 maxInflatedBytes = qint64(256) << 20;

// A drawing's shapes as a page: groups taken apart, a group's own record left out.
void collectShapes(const QList<DrawnShape>& shapes, const QList<PictureData>& pictures, PageModel& page)
{
    for (const DrawnShape& s : shapes) {
        if (s.isGroup) {
            collectShapes(s.children, pictures, page);
            continue;
        }
        ShapeModel shape;
        shape.picture = indexedPicture(pictures, s.pib);
        // A shape with a picture is not reported as a text frame, even if it holds text.
        shape.hasTextFrame = s.hasText && !shape.picture;
        page.shapes.append(shape);
    }
}

// Counts shapes that name a picture, whether or not it can be read, and groups' own records too,
// so the total can exceed what readDrawingStore delivers.
int countPlacements(const QList<DrawnShape>& shapes)
{
    int count = 0;
    for (const DrawnShape& s : shapes)
        count += (s.pib ? 1 : 0) + countPlacements(s.children);
    return count;
}

} // namespace

// Expects a whole record, header included. A failed unpacking can still return a kind, so callers
// must test the bytes, not the kind.
PictureData pictureFromBlip(const QByteArray& record)
{
    const auto r = drawingRecordAt(record, 0, record.size());
    if (!r)
        return {};
    const quint16 instance = r->instance;
    PictureData picture;
    // Bytes before the picture: a 16-byte identifier and one tag byte. Some instances carry a
    // second identifier, which makes 33. Metafiles have no tag byte, hence 16 or 32.
    qsizetype skip = 17;
    bool metafile = false;
    switch (r->type) {
    case drawing_record::emf:
        picture.kind = PictureKind::Emf;
        metafile = true;
        skip = instance == 0x3D4 ? 16 : 32;
        break;
    case drawing_record::wmf:
        picture.kind = PictureKind::Wmf;
        metafile = true;
        skip = instance == 0x216 ? 16 : 32;
        break;
    case drawing_record::pict:
        picture.kind = PictureKind::Pict;
        metafile = true;
        skip = instance == 0x542 ? 16 : 32;
        break;
    case drawing_record::jpeg:
        picture.kind = PictureKind::Jpeg;
        skip = (instance == 0x46A || instance == 0x6E2) ? 17 : 33;
        break;
    case drawing_record::cmykJpeg:
        picture.kind = PictureKind::Jpeg;
        skip = (instance == 0x46B || instance == 0x6E3) ? 17 : 33;
        break;
    case drawing_record::png:
        picture.kind = PictureKind::Png;
        skip = instance == 0x6E0 ? 17 : 33;
        break;
    case drawing_record::dib:
        picture.kind = PictureKind::Dib;
        skip = instance == 0x7A8 ? 17 : 33;
        break;
    case drawing_record::tiff:
        picture.kind = PictureKind::Tiff;
        skip = instance == 0x6E4 ? 17 : 33;
        break;
    default: return {};
    }
    const qsizetype start = r->contents + skip;
    const qsizetype end = r->contents + r->length;
    if (start > end)
        return {};
    // The record may be a view into a larger buffer: the picture gets bytes of its own.
    if (!metafile) {
        picture.bytes = QByteArray(record.constData() + start, end - start);
        // The bytes outrank the record type: a JPEG record holding a PNG signature becomes Png.
        picture.kind = sniffPictureKind(picture.bytes, picture.kind);
        return picture;
    }
    // The metafile header: size, bounds, size in EMU, saved size, compression, filter.
    if (start + 34 > end)
        return {};
    const quint32 size = ByteView{record}.u32(start);
    // Size (4), bounds (16), size in EMU (8) and saved size (4) come first, so compression is at
    // 32, the filter at 33 and the data at 34.
    const quint8 compression = quint8(record.at(start + 32));
    const QByteArray body = QByteArray::fromRawData(record.constData() + start + 34, end - start - 34);
    // 0xFE means stored without compression; the bytes are copied because body only points into
    // the record.
    if (compression == 0xFE) {
        picture.bytes = QByteArray(body.constData(), body.size());
    } else if (compression == 0 && size > 0 && qint64(size) <= maxInflatedBytes) {
        // qUncompress wants the expected size as four big-endian bytes before the zlib data, which
        // the record does not have in that form.
        QByteArray prefixed(4, '\0');
        qToBigEndian(size, prefixed.data());
        picture.bytes = qUncompress(prefixed + body);
    }
    if (!picture.bytes.isEmpty())
        picture.kind = sniffPictureKind(picture.bytes, picture.kind);
    return picture;
}

int countPicturePlacements(const QByteArray& escher)
{
    int count = 0;
    forEachDrawingRecord(escher, 0, escher.size(), [&](const DrawingRecord& top) {
        if (top.type == drawing_record::drawing)
            count += countPlacements(drawnShapes(escher, top));
    });
    return count;
}

QList<PictureData> pictureIndex(const QByteArray& escher, const QByteArray& delay)
{
    QList<PictureData> pictures;
    forEachDrawingRecord(escher, 0, escher.size(), [&](const DrawingRecord& top) {
        if (top.type != drawing_record::drawingGroup)
            return;
        forEachDrawingRecord(escher, top.contents, top.contents + top.length, [&](const DrawingRecord& store) {
            if (store.type != drawing_record::pictureStore)
                return;
            forEachDrawingRecord(
                escher, store.contents, store.contents + store.length, [&](const DrawingRecord& entry) {
                    PictureData picture;
                    if (entry.type == drawing_record::pictureEntry && entry.length >= 36) {
                        if (entry.length > 36) { // the picture sits inside the entry
                            // The raw view copies nothing and lasts only for this call;
                            // pictureFromBlip copies out what it keeps.
                            picture = pictureFromBlip(
                                QByteArray::fromRawData(escher.constData() + entry.contents + 36, entry.length - 36));
                        } else {
                            // An entry of exactly 36 bytes only points to its picture: a size and
                            // an offset into the delay stream.
                            const quint32 size = ByteView{escher}.u32(entry.contents + 20);
                            const quint32 offset = ByteView{escher}.u32(entry.contents + 28);
                            // Added in 64 bits, since in 32 an offset of 0xFFFFFFF0 plus 0x20
                            // would wrap to 0x10 and pass the test.
                            if (qint64(offset) + size <= delay.size())
                                picture = pictureFromBlip(QByteArray::fromRawData(delay.constData() + offset, size));
                        }
                    }
                    // Added even when empty: shapes refer to entries by number, so dropping an
                    // unreadable second entry would give shapes that use the third the wrong
                    // picture.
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
    forEachDrawingRecord(escher, 0, escher.size(), [&](const DrawingRecord& top) {
        if (top.type != drawing_record::drawing)
            return;
        PageModel page;
        collectShapes(drawnShapes(escher, top), pictures, page);
        // A drawing without shapes adds no page, so a page's position here can differ from its
        // drawing's position in the store.
        if (!page.shapes.isEmpty())
            model.pages.append(page);
    });
    return model;
}

} // namespace glintmark::format
