#pragma once
// Pixels with their colours not multiplied by their opacity (ARGB32), as
// pictures travel and PNG files store them.

#include <QImage>

namespace glintmark::render {

// Each channel of a premultiplied pixel rounded to the nearest value. Qt's
// own conversion takes a path of its own on each processor (SSE4 or AVX2 on
// a PC, none in a browser), which rounds some half-transparent pixels one
// way or the other; this gives the same pixels on every build. Images in
// other formats are converted by Qt, which is exact for them. A null image
// when there is no room.
QImage straightAlpha(QImage image);

} // namespace glintmark::render
