#pragma once
// Turns a picture's bytes into pixels: raster kinds through Qt's readers,
// metafiles drawn at their placed size at 96 dpi. Sizes are checked against
// the limits before anything large is allocated.

#include "format/document_model.h"
#include "format/picture_limits.h"
#include "platform/run_error.h"

#include <QImage>

namespace glintmark::render {

using namespace glintmark::format;

Result<QImage> decodePicture(const PictureData& picture, const ReaderLimits& limits);

// The pixel size a vector picture is drawn at.
QSize vectorTargetSize(QSizeF placedInches, QSizeF ownInches, QSizeF ownUnits, int maxSide);
// A picture at its frame's proportions, as the page shows a frame resized
// without keeping them: one side grows (none shrinks, so no stored pixel is
// lost). A frame within a hundredth of the picture's proportions leaves it
// as it is.
QImage stretchToFrame(QImage picture, QSizeF frame);

} // namespace glintmark::render
