#include "drawing_store.h"

#include "drawing_records.h"

#include <QtEndian>
#include <functional>
#include <optional>

namespace glintmark::reader {

namespace {

constexpr int maxDepth = 64;
constexpr qint64 maxInflatedBytes = qint64(256) << 20;

void collectShapes(const QByteArray& data, const DrawingRecord& group, int depth, const QList<PictureData>& pictures,
                   PageModel& page)
{
    if (depth > maxDepth)
        return;
    forEachDrawingRecord(data, group.contents, group.contents + group.length, [&](const DrawingRecord& r) {
        if (r.type == 0xF003) {
            collectShapes(data, r, depth + 1, pictures, page);
            return;
        }
        if (r.type != 0xF004)
            return;
        bool isGroup = false;
        std::optional<quint32> pib, text;
        forEachDrawingRecord(data, r.contents, r.contents + r.length, [&](const DrawingRecord& part) {
            if (part.type == 0xF00A && part.length >= 8)
                isGroup = qFromLittleEndian<quint32>(data.constData() + part.contents + 4) & 0x1;
            if (part.type == 0xF00B) {
                pib = drawingOption(data, part, 0x0104);
                text = drawingOption(data, part, 0x0080);
            }
        });
        if (isGroup)
            return; // a group's own record, not a shape
        ShapeModel shape;
        if (pib && *pib >= 1 && *pib <= quint32(pictures.size()) && !pictures.at(int(*pib - 1)).bytes.isEmpty())
            shape.picture = pictures.at(int(*pib - 1));
        shape.hasTextFrame = text.has_value() && !shape.picture;
        page.shapes.append(shape);
    });
}

} // namespace

PictureData pictureFromBlip(const QByteArray& record)
{
    const auto r = drawingRecordAt(record, 0, record.size());
    if (!r)
        return {};
    const quint16 instance = r->instance;
    PictureData picture;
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
        picture.bytes = QByteArray(body.constData(), body.size());
    } else if (compression == 0 && size > 0 && qint64(size) <= maxInflatedBytes) {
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
    std::function<void(const DrawingRecord&, int)> visit = [&](const DrawingRecord& container, int depth) {
        if (depth > maxDepth)
            return;
        forEachDrawingRecord(escher, container.contents, container.contents + container.length, [&](const DrawingRecord& r) {
            if (r.type == 0xF003 || r.type == 0xF004)
                visit(r, depth + 1);
            else if (r.type == 0xF00B && drawingOption(escher, r, 0x0104))
                ++count;
        });
    };
    forEachDrawingRecord(escher, 0, escher.size(), [&](const DrawingRecord& top) {
        if (top.type == 0xF002)
            visit(top, 0);
    });
    return count;
}

QList<PictureData> pictureIndex(const QByteArray& escher, const QByteArray& delay)
{
    QList<PictureData> pictures;
    forEachDrawingRecord(escher, 0, escher.size(), [&](const DrawingRecord& top) {
        if (top.type != 0xF000)
            return;
        forEachDrawingRecord(escher, top.contents, top.contents + top.length, [&](const DrawingRecord& store) {
            if (store.type != 0xF001)
                return;
            forEachDrawingRecord(escher, store.contents, store.contents + store.length, [&](const DrawingRecord& entry) {
                PictureData picture;
                if (entry.type == 0xF007 && entry.length >= 36) {
                    if (entry.length > 36) { // the picture sits inside the entry
                        picture = pictureFromBlip(
                            QByteArray::fromRawData(escher.constData() + entry.contents + 36, entry.length - 36));
                    } else {
                        const quint32 size = qFromLittleEndian<quint32>(escher.constData() + entry.contents + 20);
                        const quint32 offset = qFromLittleEndian<quint32>(escher.constData() + entry.contents + 28);
                        if (qint64(offset) + size <= delay.size())
                            picture = pictureFromBlip(QByteArray::fromRawData(delay.constData() + offset, size));
                    }
                }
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
        if (top.type != 0xF002)
            return;
        PageModel page;
        collectShapes(escher, top, 0, pictures, page);
        if (!page.shapes.isEmpty())
            model.pages.append(page);
    });
    return model;
}

} // namespace glintmark::reader
