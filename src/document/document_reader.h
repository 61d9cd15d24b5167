#pragma once
// Opens a document from its path with the reader of its generation and
// collects its pages and shapes, or says in plain words why it cannot.

#include "format/document_model.h"
#include "platform/run_error.h"

#include <QString>

namespace glintmark::document {

using namespace glintmark::format;

Result<DocumentModel> readDocument(const QString& path);
// The same, over a document's bytes; path only names it in errors.
Result<DocumentModel> readDocumentBytes(const QByteArray& bytes, const QString& path);

// The pictures whose bytes lie whole in a document that cannot be read, in
// the order they lie in the file (not yet decoded).
Result<QList<PictureData>> salvageDocument(const QString& path);

namespace document_errors {
RunError isFolder(const QString& path);
RunError empty(const QString& path);
RunError notRegularFile(const QString& path, const QString& kind);
RunError notPublisher(const QString& path);
RunError unsupportedVersion(const QString& path, const QString& version);
RunError damaged(const QString& path);
} // namespace document_errors

} // namespace glintmark::document
