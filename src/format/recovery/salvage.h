#pragma once
// Pictures recovered from a document whose structure cannot be read: a
// scan of its raw bytes for pictures that lie whole in them. Office drawing
// records whose declared length fits, JPEG files from their start marker to
// their end marker, PNG files whose every chunk checks out. What is found
// inside a drawing record is not found again on its own.

#include "format/document_model.h"

#include <QList>

namespace glintmark::format {

// Each picture once, in the order found. The caller decodes each: a picture
// that does not decode is not one to give.
QList<PictureData> salvagePictures(const QByteArray& file);

// Whether a JPEG runs from its start marker to its end marker, or a PNG's
// every chunk checks out: a cheap check that stored bytes are whole,
// without decoding them. False for other kinds.
bool storedPictureIsWhole(const PictureData& picture);

} // namespace glintmark::format
