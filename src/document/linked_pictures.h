#pragma once
// A picture the document only links to keeps no bytes of its own: it is read
// from its file where that lies beside the document — at the path stored,
// when that is beside it, or a file of the stored name in the document's
// folder — and otherwise stays a picture without data, told as lost.

#include "format/document_model.h"

#include <QString>

namespace glintmark::document {

using namespace glintmark::format;

// Fills in, for each linked picture without bytes, the bytes of its file
// found beside the document at documentPath.
void readLinkedPictures(DocumentModel& model, const QString& documentPath);

} // namespace glintmark::document
