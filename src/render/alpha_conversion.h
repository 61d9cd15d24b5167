#pragma once
// Pixels between their two forms: colours multiplied by their opacity
// (premultiplied, as QPainter draws fastest) and not (straight, as pictures
// travel and PNG files store them), each channel rounded to the nearest
// value. Qt's own conversions take a path of their own on each processor
// (SSE4 or AVX2 on a PC, none in a browser), which round some
// half-transparent pixels one way or the other; these give the same pixels
// on every build.

#include <QImage>

namespace glintmark::render {

// A pixel multiplied by its opacity.
QRgb premultipliedPixel(QRgb straight);

// Straight pixels (ARGB32). Images in formats without opacity are
// converted by Qt, which is exact for them. A null image when there is no room.
QImage straightAlpha(QImage image);

// Premultiplied pixels (ARGB32_Premultiplied), likewise.
QImage premultipliedAlpha(QImage image);

} // namespace glintmark::render
