#pragma once
// Reads a Publisher 1.0 document (a flat file, not a compound file): the
// header points at the document record, the page list, the border art and
// the block list, whose main blocks are pages and picture data and whose
// other blocks are the shapes on them. Shapes on the background page show on
// every page, so they are given on every page, first.

#include "format/document_bytes.h"

#include <QByteArray>
#include <optional>

namespace glintmark::format {

// The document as pages of shapes; empty when it is not such a document or
// its structures are not whole, so that the caller can look for its
// pictures by their own headers instead.
std::optional<DocumentModel> readPublisher1(const DocumentBytes& document);

} // namespace glintmark::format
