#pragma once
// What a reader child tells of a picture besides its pixels: its stored
// kind and file, what placed it and where, and whether its stored file can
// be written without decoding it.

#include "format/document_model.h"
#include "picture/picture.h"

#include <QSize>
#include <optional>

namespace glintmark::reader {

using namespace glintmark::format;

// The picture's origin; its stored file and digest as `details` (the
// protocol's open_detail bits) ask.
PictureOrigin pictureOrigin(const PictureData& picture, quint8 details);

// When a picture's stored file can be written without decoding it: the
// stored bytes check out by their own structure. The stored picture's pixel
// size, empty for a metafile; nothing when it must be decoded.
std::optional<QSize> storedFileCheck(const PictureData& picture);

} // namespace glintmark::reader
