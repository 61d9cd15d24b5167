#pragma once
// A frame's settings applied to its decoded picture, as Publisher shows it:
// crop, then brightness and contrast, recolour (or greyscale, black and
// white), the transparent colour, the flips and the rotation. What is blank (a frame larger than its picture,
// a transparent colour, the corners of a turned picture) comes out
// transparent; the caller lays it on white where the output has no alpha.

#include "format/document_model.h"

#include <QImage>
#include <QMarginsF>

namespace glintmark::render {

using namespace glintmark::format;

// Whether a crop can be applied: a frame up to ten times its picture, and
// something of the picture left showing. Other values are ignored.
bool usableCrop(const QMarginsF& crop);

// The part of the picture its frame shows; negative sides add blank space.
QImage cropPicture(const QImage& whole, const QMarginsF& crop);

// Brightness and contrast, recolour, transparent colour, flips and
// rotation, in that order. The image is returned as it came when nothing is set.
QImage applyAppearance(QImage picture, const PictureAppearance& look);

} // namespace glintmark::render
