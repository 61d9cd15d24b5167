#pragma once
// The small picture of a document's first page that Publisher keeps in the
// summary information property set (the thumbnail property): usually a
// Windows metafile around a device-independent bitmap. It is Publisher's
// own drawing of the page, so it shows how the page looked there.

#include "document_model.h"

#include <optional>

namespace glintmark::format {

// The thumbnail held by a summary information stream's bytes, when there
// is one this program can draw (a metafile, enhanced metafile or bitmap).
std::optional<PictureData> summaryThumbnail(const QByteArray& summaryInformation);

} // namespace glintmark::format
