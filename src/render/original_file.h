#pragma once
// A picture as the document stores it, made a file of its own: a JPEG, PNG,
// GIF or TIFF as its bytes are; a device-independent bitmap with the file
// header a .bmp needs; a Windows metafile with the placeable header other
// programs need to open it; an enhanced metafile as it is.

#include "format/document_model.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace glintmark::render {

using namespace glintmark::format;

struct OriginalFile {
    QString extension; // without the dot
    QByteArray bytes;
};

// Nothing for what has no stored original of its own: border art drawn from
// tiles, an embedded object's presentation, bytes of no known kind.
std::optional<OriginalFile> originalFile(const PictureData& picture);

} // namespace glintmark::render
