#include "libmspub_fallback.h"

#include "document/document_reader.h"
#include "document/stream_bytes.h"
#include "drawing_collector.h"
#include "format/drawing/drawing_store.h"
#include "format/legacy_pictures.h"

#include <algorithm>
#include <libmspub/libmspub.h>
#include <librevenge-stream/librevenge-stream.h>
#include <memory>

namespace glintmark::reader {

namespace {

// Older documents keep pictures libmspub does not draw: metafiles framed in
// the Contents stream and embedded objects' pictures. Those not drawn
// already are added, in the order the document holds them, after the last
// page's shapes.
void addLegacyPictures(librevenge::RVNGInputStream& stream, DocumentModel& model)
{
    QList<PictureData> extra = framedMetafiles(readSubStream(stream, "Contents"));
    for (const QString& name : subStreamNames(stream)) {
        // (the stream's name is \x02OlePres000; the control character is not part of what we are given)
        if (!name.startsWith(QLatin1String("Objects/")) || !name.endsWith(QLatin1String("OlePres000")))
            continue;
        const PictureData picture = presentationPicture(readSubStream(stream, name.toLatin1().constData()));
        if (!picture.bytes.isEmpty())
            extra.append(picture);
    }
    QList<QByteArray> known;
    for (const PageModel& page : model.pages)
        for (const ShapeModel& shape : page.shapes)
            if (shape.picture)
                known.append(shape.picture->bytes);
    for (const PictureData& picture : extra) {
        // Each picture libmspub drew accounts for one of these, no more.
        const auto drawn = std::find_if(known.begin(), known.end(), [&](const QByteArray& k) {
            return k == picture.bytes || (k.size() > 64 && picture.bytes.contains(k.mid(18)));
        });
        if (drawn != known.end()) {
            known.erase(drawn);
            continue;
        }
        if (model.pages.isEmpty())
            model.pages.append(PageModel());
        ShapeModel shape;
        shape.picture = picture;
        model.pages.last().shapes.append(shape);
    }
}

} // namespace

Result<DocumentModel> readWithLibmspub(const QByteArray& bytes, const QString& path)
{
    librevenge::RVNGStringStream stream(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                        unsigned(bytes.size()));
    if (!stream.isStructured())
        return document_errors::damaged(path);
    const std::unique_ptr<librevenge::RVNGInputStream> contents(stream.getSubStreamByName("Contents"));
    if (!contents) {
        const std::unique_ptr<librevenge::RVNGInputStream> quill(stream.getSubStreamByName("Quill/QuillSub/CONTENTS"));
        if (!quill)
            return document_errors::damaged(path); // Publisher's own file without its contents
    }
    const QByteArray head = readSubStream(stream, "Contents", 4).left(4);
    const bool drawingStoreLayout = head.size() == 4 && quint8(head[2]) == 0x2C; // Publisher 2002 and later
    stream.seek(0, librevenge::RVNG_SEEK_SET);
    const bool supported = libmspub::MSPUBDocument::isSupported(&stream);
    stream.seek(0, librevenge::RVNG_SEEK_SET);
    DrawingCollector collector;
    const bool parsed = supported && libmspub::MSPUBDocument::parse(&stream, &collector);
    DocumentModel model = parsed ? collector.takeDocument() : DocumentModel();
    if (drawingStoreLayout) {
        // Where libmspub draws fewer pictures than the drawing store places
        // (or nothing at all), the drawing store's own account is used.
        const QByteArray escher = readSubStream(stream, "Escher/EscherStm");
        if (countPicturePlacements(escher) > model.pictureCount()) {
            DocumentModel stored = readDrawingStore(escher, readSubStream(stream, "Escher/EscherDelayStm"));
            if (stored.pictureCount() > model.pictureCount())
                model = std::move(stored);
        }
        if (!parsed && model.pictureCount() == 0)
            return document_errors::damaged(path);
        return model;
    }
    if (!supported)
        return document_errors::damaged(
            path); // a Publisher document (the version check said so) libmspub cannot follow
    addLegacyPictures(stream, model);
    if (!parsed && model.pictureCount() == 0)
        return document_errors::damaged(path);
    return model;
}

} // namespace glintmark::reader
