#pragma once
// Draws a bordered shape's border: corner tiles at the corners, side tiles
// spaced evenly between them, as Publisher lays them out.

#include "format/border_art.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

namespace glintmark::render {

using namespace glintmark::format;

// The border around a frame of the given size, drawn at `pixels` on a clear canvas;
// a null image when the tiles are not metafiles or the frame is too small to
// hold two tiles a side.
QImage renderBorderArt(const BorderArt& border, QSizeF frameInches, QSize pixels);

} // namespace glintmark::render
