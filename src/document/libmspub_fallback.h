#pragma once
// The careful path: a document whose own structures are not whole (or a
// Publisher 2000 document) is drawn with libmspub, and what libmspub misses
// is added from the document's streams (the drawing store's pictures,
// framed metafiles, embedded objects' pictures).

#include "format/document_model.h"
#include "platform/run_error.h"

#include <QByteArray>
#include <QString>

namespace glintmark::reader {

// Only for documents the version check found to be Publisher's.
Result<DocumentModel> readWithLibmspub(const QByteArray& bytes, const QString& path);

} // namespace glintmark::reader
