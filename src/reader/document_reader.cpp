/*
 * Reads a Publisher file into a DocumentModel, in stages from cheap checks to full parsing.
 * checkFile looks at the path and the first bytes; readDocument then opens the file as a
 * structured stream, looks for a known substream, and lets libmspub check the version and parse.
 * Parsing calls into a DrawingCollector, from which the finished document is taken. A failure at
 * one stage ends the work there and returns its error.
 */
#include "document_reader.h"

#include "drawing_collector.h"

#include <QFile>
#include <QFileInfo>
#include <libmspub/libmspub.h>
#include <librevenge-stream/librevenge-stream.h>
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

// The checks a user can act on, before libmspub sees the file.
Status checkFile(const QString& path, QByteArray& head)
{
    const QFileInfo info(path);
    if (!info.exists())
        return errors::fileNotFound(path);
    // Tested before opening, as a folder fails to open and would be reported as permission denied.
    if (info.isDir())
        return document_errors::isFolder(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return errors::permissionDenied(path);
    head = file.read(512);
    if (head.isEmpty())
        return document_errors::empty(path);
    // The casts matter: where char is signed, a byte of 0xE7 is negative and would not compare
    // equal.
    if (head.size() >= 2 && quint8(head[0]) == 0xE7 && quint8(head[1]) == 0xAC)
        return document_errors::unsupportedVersion(path, QStringLiteral("Publisher 1.0"));
    // The literal has a closing zero after its eight bytes, so the length is given.
    if (!head.startsWith(QByteArray(ole2Signature, 8)))
        return document_errors::notPublisher(path);
    return {};
}

} // namespace

Result<DocumentModel> readDocument(const QString& path)
{
    QByteArray head;
    if (Status checked = checkFile(path, head); !checked)
        return checked.error();

    const QByteArray nativePath = QFile::encodeName(path);
    librevenge::RVNGFileStream stream(nativePath.constData());
    if (!stream.isStructured())
        return document_errors::damaged(path);
    // The caller owns a substream, hence the unique_ptr. Its presence is what counts; it is not
    // read here.
    const std::unique_ptr<librevenge::RVNGInputStream> contents(stream.getSubStreamByName("Contents"));
    if (!contents) {
        const std::unique_ptr<librevenge::RVNGInputStream> quill(stream.getSubStreamByName("Quill/QuillSub/CONTENTS"));
        if (!quill)
            return document_errors::notPublisher(path);
    }
    stream.seek(0, librevenge::RVNG_SEEK_SET);
    if (!libmspub::MSPUBDocument::isSupported(&stream))
        return document_errors::unsupportedVersion(path, QStringLiteral("Publisher version"));
    // isSupported works on the same stream, so it is rewound again before parsing.
    stream.seek(0, librevenge::RVNG_SEEK_SET);
    DrawingCollector collector;
    if (!libmspub::MSPUBDocument::parse(&stream, &collector))
        return document_errors::damaged(path);
    return collector.takeDocument();
}

} // namespace glintmark::reader
