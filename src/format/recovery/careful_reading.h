#pragma once
// The careful path: a Publisher document whose own structures are not whole
// gives the pictures that can still be found through what is left — the
// drawing store's drawings (Publisher 2002 and later), or the metafiles
// framed in the Contents stream and the embedded objects' pictures (the
// older generations).

#include "format/document_bytes.h"

#include <optional>

namespace glintmark::format {

// Only for documents the version check found to be Publisher's; nothing
// when no picture could be found. The model says what is missing.
std::optional<DocumentModel> readCarefully(const DocumentBytes& document);

// Pictures found without the page structures, on one page, in the order
// found (where each stood is not known).
DocumentModel picturesOnOnePage(const QList<PictureData>& pictures);

} // namespace glintmark::format
