#include "document_reader.h"

#include "format/libmspub/drawing_collector.h"
#include "format/drawing/drawing_store.h"
#include "format/libmspub/legacy_pictures.h"
#include "format/publisher1/publisher_1.h"
#include "format/publisher2002/publisher_2002.h"
#include "format/publisher98/publisher_98.h"
#include "format/container/stream_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <libmspub/libmspub.h>
#include <librevenge-stream/librevenge-stream.h>
#include <algorithm>
#include <memory>

namespace glintmark::reader {

namespace document_errors {

RunError isFolder(const QString& path)
{
    return {75, QStringLiteral("\"%1\" is a folder, not a Publisher document").arg(path)};
}
RunError empty(const QString& path)
{
    return {321, QStringLiteral("\"%1\" is empty (0 bytes), not a Publisher document").arg(path)};
}
RunError notPublisher(const QString& path)
{
    return {321, QStringLiteral("\"%1\" is not a Publisher document").arg(path)};
}
RunError unsupportedVersion(const QString& path, const QString& version)
{
    return {321, QStringLiteral("\"%1\" is a %2 document, which the built-in reader cannot read").arg(path, version)};
}
RunError damaged(const QString& path)
{
    return {321, QStringLiteral("\"%1\" could not be read: the document is damaged").arg(path)};
}

} // namespace document_errors

namespace {

constexpr char ole2Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// Past this a file is not a document this program can handle in memory.
constexpr qint64 maxDocumentBytes = qint64(1) << 30;

// The checks a user can act on, before libmspub sees the file.
Result<QByteArray> readFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return errors::fileNotFound(path);
    if (info.isDir())
        return document_errors::isFolder(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return errors::permissionDenied(path);
    if (file.size() > maxDocumentBytes)
        return RunError{7, QStringLiteral("\"%1\" is larger than the 1 GB a document may be").arg(path)};
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return document_errors::empty(path);
    return bytes;
}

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

Result<DocumentModel> readDocument(const QString& path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.error();
    return readDocumentBytes(bytes.value(), path);
}

Result<DocumentModel> readDocumentBytes(const QByteArray& bytes, const QString& path)
{
    if (bytes.isEmpty())
        return document_errors::empty(path);
    if (bytes.size() >= 2 && quint8(bytes[0]) == 0xE7 && quint8(bytes[1]) == 0xAC) {
        // Publisher 1.0: a flat file. Read from its own structures when they
        // are whole; otherwise its pictures are found by their own headers.
        if (auto own = readPublisher1(bytes))
            return std::move(*own);
        const QList<PictureData> pictures = scannedPictures(bytes);
        if (pictures.isEmpty())
            return document_errors::unsupportedVersion(path, QStringLiteral("Publisher 1.0"));
        DocumentModel model;
        model.pages.append(PageModel());
        for (const PictureData& picture : pictures) {
            ShapeModel shape;
            shape.picture = picture;
            model.pages.last().shapes.append(shape);
        }
        return model;
    }
    if (!bytes.startsWith(QByteArray(ole2Signature, 8)))
        return document_errors::notPublisher(path);

    // Publisher 2002 and later: read from the document's own structures when
    // they are whole; libmspub draws the rest.
    if (auto own = readPublisher2002(bytes))
        return std::move(*own);
    // Publisher 2.0 to 98 likewise.
    if (auto own = readPublisher98(bytes))
        return std::move(*own);

    librevenge::RVNGStringStream stream(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                        unsigned(bytes.size()));
    if (!stream.isStructured())
        return document_errors::damaged(path);
    const std::unique_ptr<librevenge::RVNGInputStream> contents(stream.getSubStreamByName("Contents"));
    if (!contents) {
        const std::unique_ptr<librevenge::RVNGInputStream> quill(stream.getSubStreamByName("Quill/QuillSub/CONTENTS"));
        if (!quill)
            return document_errors::notPublisher(path);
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
        return document_errors::unsupportedVersion(path, QStringLiteral("Publisher version"));
    addLegacyPictures(stream, model);
    if (!parsed && model.pictureCount() == 0)
        return document_errors::damaged(path);
    return model;
}

} // namespace glintmark::reader
