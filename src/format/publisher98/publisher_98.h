#pragma once
// Reads a Publisher 2.0, 3.0 (95), 97, 98 or 2000 document's pages and pictures
// from its own structures: the Contents stream's chunk directory gives the
// page list, each page's shapes and groups; picture frames hold metafiles,
// embedded objects show their presentation pictures, the paper can carry a
// background picture, and frames can be drawn with border art. Shapes on the
// master page show on every page, so they are given on every page, first.

#include "format/document_bytes.h"

#include <QByteArray>
#include <optional>

namespace glintmark::format {

// The document as pages of shapes; empty when it is not such a document or
// its structures are not whole. A document record of a size no version wrote
// is read as assumedVersion's (0: not read).
std::optional<DocumentModel> readPublisher98(const DocumentBytes& document, int assumedVersion = 0);
// Which version the Contents stream's document record says: 2 (2.0), 3 (3.0),
// 4 (97), 5 (98) or 6 (2000); 0 for another record; empty when the stream is
// not whole.
std::optional<int> publisher98Version(const QByteArray& contents);

} // namespace glintmark::format
