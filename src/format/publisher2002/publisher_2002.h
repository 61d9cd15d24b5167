#pragma once
// Reads a Publisher 2002-2010 document's pages and pictures from its own
// structures: the Contents stream's chunk directory (pages in order, the
// shapes on each, which shapes hold text) and the drawing store (shape order,
// groups, each shape's picture). Far quicker than drawing the document.
// A master page's shapes show on every page it is applied to, so they are
// given on each such page, before the page's own.

#include "format/document_bytes.h"

#include <QByteArray>
#include <optional>

namespace glintmark::format {

// The document as pages of shapes; empty when its structures are not as
// expected, so that the caller can fall back to drawing it.
std::optional<DocumentModel> readPublisher2002(const DocumentBytes& document);

} // namespace glintmark::format
