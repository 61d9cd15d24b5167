#include "document_reader.h"

#include "document/linked_pictures.h"
#include "format/publisher1/publisher_1.h"
#include "format/publisher2002/publisher_2002.h"
#include "format/publisher98/publisher_98.h"
#include "format/recovery/careful_reading.h"
#include "format/recovery/legacy_pictures.h"
#include "format/recovery/salvage.h"
#include "format/version_detection.h"

#include "platform/file_kind.h"
#include "platform/native_path.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace glintmark::document {

using namespace glintmark::format;

namespace document_errors {

RunError isFolder(const QString& path)
{
    return {error_number::pathFileAccess, QStringLiteral("\"%1\" is a folder, not a Publisher document").arg(path)};
}
RunError empty(const QString& path)
{
    return {error_number::invalidFileFormat,
            QStringLiteral("\"%1\" is empty (0 bytes), not a Publisher document").arg(path)};
}
RunError notRegularFile(const QString& path, const QString& kind)
{
    return {error_number::invalidFileFormat, QStringLiteral("\"%1\" is %2, not a document file").arg(path, kind)};
}
RunError notPublisher(const QString& path)
{
    return {error_number::invalidFileFormat, QStringLiteral("\"%1\" is not a Publisher document").arg(path)};
}
RunError unsupportedVersion(const QString& path, const QString& version)
{
    return {error_number::invalidFileFormat,
            QStringLiteral("\"%1\" is a %2 document, which the built-in reader cannot read").arg(path, version)};
}
RunError damaged(const QString& path)
{
    return {error_number::invalidFileFormat,
            QStringLiteral("\"%1\" could not be read: the document is damaged").arg(path)};
}

} // namespace document_errors

namespace {

// Past this a file is not a document this program can handle in memory.
constexpr qint64 maxDocumentBytes = qint64(1) << 30;

// A document's bytes, mapped from the file rather than copied into memory
// (a large document is then read only where it is looked at); valid while
// this lives. If another program cuts the file short meanwhile, reading the
// part gone ends the process: the reader runs in a process of its own per
// document, so that document fails and the batch goes on.
struct FileBytes {
    std::unique_ptr<QFile> file;
    QByteArray bytes;
};

// The checks a user can act on, before a reader sees the file.
Result<FileBytes> readFile(const QString& path)
{
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Missing)
        return errors::fileNotFound(path);
    if (kind == PathKind::Folder)
        return document_errors::isFolder(path);
    if (const QString other = nonRegularFileKind(path); !other.isEmpty())
        return document_errors::notRegularFile(path, other);
    FileBytes read{std::make_unique<QFile>(), {}};
    if (!openForReading(*read.file, path))
        return errors::permissionDenied(path);
        // A regular file's size is what it holds (pipes and devices are refused above).
#ifdef Q_OS_WIN
    // Asked of the path: asked of the open file, Windows also fetches its
    // volume's serial number, which costs Wine a round trip through its
    // mount manager for every document.
    const qint64 size = QFileInfo(path).size();
#else
    const qint64 size = read.file->size();
#endif
    if (size > maxDocumentBytes)
        return RunError{error_number::outOfMemory,
                        QStringLiteral("\"%1\" is larger than the 1 GB a document may be").arg(path)};
    if (const uchar* mapped = size > 0 ? read.file->map(0, size) : nullptr)
        read.bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size));
    else
        read.bytes = read.file->readAll();
    if (read.bytes.isEmpty())
        return document_errors::empty(path);
    return read;
}

// A document whose container is not whole gives what could be read, and says
// that the rest is missing.
Result<DocumentModel> withDamageNoted(Result<DocumentModel> read, const Detection& detected,
                                      const DocumentBytes& document)
{
    if (!read)
        return read;
    const bool cut
        = detected.generation == Generation::Damaged || (document.compound && document.compound->incomplete());
    if (cut && read.value().damage.isEmpty())
        read.value().damage = QStringLiteral("parts of it are missing (the file is damaged or cut short)");
    return read;
}

// Publisher 1.0: read from its own structures when they are whole; otherwise
// its pictures are found by their own headers.
Result<DocumentModel> readPublisher1Document(const DocumentBytes& document, const QString& path)
{
    if (auto own = readPublisher1(document))
        return std::move(*own);
    const QList<PictureData> pictures = scannedPictures(document.file);
    if (pictures.isEmpty())
        return document_errors::damaged(path);
    DocumentModel model = picturesOnOnePage(pictures);
    model.damage
        = QStringLiteral("its page structures could not be read, so its pictures were found by their own headers");
    return model;
}

} // namespace

namespace {

// The readers copy what they keep, but a shallow copy of the whole file (a
// picture that is the file itself) would still point into the mapping, which
// ends with readFile's result: such bytes get a copy of their own first.
void ownBytes(PictureData& picture, const QByteArray& file)
{
    const std::less<const char*> before;
    const char* at = picture.bytes.constData();
    if (!before(at, file.constData()) && before(at, file.constData() + file.size()))
        picture.bytes = QByteArray(at, picture.bytes.size());
}

} // namespace

Result<DocumentModel> readDocument(const QString& path)
{
    auto read = readFile(path);
    if (!read)
        return read.error();
    auto model = readDocumentBytes(read.value().bytes, path);
    if (!model)
        return model;
    readLinkedPictures(model.value(), path);
    for (PageModel& page : model.value().pages)
        for (ShapeModel& shape : page.shapes) {
            if (shape.picture)
                ownBytes(*shape.picture, read.value().bytes);
            for (PictureData& picture : shape.inlinePictures)
                ownBytes(picture, read.value().bytes);
        }
    return model;
}

Result<DocumentModel> readDocumentBytes(const QByteArray& bytes, const QString& path)
{
    if (bytes.isEmpty())
        return document_errors::empty(path);
    const auto compound = hasCompoundFileSignature(bytes) ? CompoundFileReader::open(bytes) : std::nullopt;
    const DocumentBytes document = documentBytes(bytes, compound);
    const Detection detected = detectVersion(document);
    switch (detected.generation) {
    case Generation::NotPublisher: return document_errors::notPublisher(path);
    case Generation::UnknownVersion: return document_errors::unsupportedVersion(path, detected.versionName);
    case Generation::Publisher1: return readPublisher1Document(document, path);
    case Generation::Publisher2002:
        if (auto own = readPublisher2002(document))
            return withDamageNoted(std::move(*own), detected, document);
        break;
    case Generation::Publisher2To98:
        if (auto own = readPublisher98(document))
            return withDamageNoted(std::move(*own), detected, document);
        break;
    case Generation::Publisher2000:
        // Publisher 2000 keeps the older Contents layout of 97 and 98; the
        // version check found a text store of its kind.
        if (auto own = readPublisher98(document, 6))
            return withDamageNoted(std::move(*own), detected, document);
        break;
    case Generation::Damaged: break;
    }
    // Structures that are not whole take the careful path.
    auto careful = readCarefully(document);
    if (!careful)
        return document_errors::damaged(path);
    return withDamageNoted(std::move(*careful), detected, document);
}

Result<QList<PictureData>> salvageDocument(const QString& path)
{
    auto read = readFile(path);
    if (!read)
        return read.error();
    QList<PictureData> pictures = salvagePictures(read.value().bytes);
    for (PictureData& picture : pictures)
        ownBytes(picture, read.value().bytes);
    return pictures;
}

} // namespace glintmark::document
