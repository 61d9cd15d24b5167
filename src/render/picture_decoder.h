#pragma once
// Turns a picture's bytes into pixels: raster kinds through Qt's readers,
// metafiles drawn at their placed size at 96 dpi. Sizes are checked against
// the limits before anything large is allocated.

#include "format/document_model.h"
#include "format/picture_limits.h"
#include "platform/run_error.h"

#include <QImage>
#include <functional>

namespace glintmark::render {

using namespace glintmark::format;

// Gives a blank image of this size and format for a decoder to put its
// pixels in (memory the caller can hand on without a copy), or a null image
// to let the decoder take its own.
using BlankImage = std::function<QImage(QSize, QImage::Format)>;

// A JPEG or PNG shown as it is stored is decoded into `blank`'s image, when
// one is given and the picture's pixels come in the format it is asked for.
Result<QImage> decodePicture(const PictureData& picture, const ReaderLimits& limits, const BlankImage& blank = {});

// The pixel size a vector picture is drawn at.
QSize vectorTargetSize(QSizeF placedInches, QSizeF ownInches, QSizeF ownUnits, int maxSide);
// A picture at its frame's proportions, as the page shows a frame resized
// without keeping them: one side grows (none shrinks, so no stored pixel is
// lost). A frame within a hundredth of the picture's proportions leaves it
// as it is.
QImage stretchToFrame(QImage picture, QSizeF frame);

} // namespace glintmark::render
