#pragma once
// Reads a Publisher 2.0, 3.0 (95), 97 or 98 document's pages and pictures
// from its own structures: the Contents stream's chunk directory gives the
// page list, each page's shapes and groups; picture frames hold metafiles,
// embedded objects show their presentation pictures, the paper can carry a
// background picture, and frames can be drawn with border art. Shapes on the
// master page show on every page, so they are given on every page, first.

#include "format/document_model.h"

#include <QByteArray>
#include <optional>

namespace glintmark::reader {

// The document as pages of shapes; empty when it is not such a document or
// its structures are not whole, so that the caller can fall back to drawing it.
std::optional<DocumentModel> readPublisher98(const QByteArray& file);

} // namespace glintmark::reader
