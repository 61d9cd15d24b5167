#pragma once
// A picture turned by its frame's rotation, in its bounding box, its
// corners left clear.

#include <QImage>

namespace glintmark::render {

// Turned clockwise by `degrees` about its centre into the smallest box of
// whole pixels that holds it (the box Qt gives QImage::transformed), each
// pixel sampled between its four nearest source pixels. Integer arithmetic
// from one double-precision mapping: the same pixels on every build (Qt's
// own smooth transform takes a path of its own on each processor).
// Premultiplied; a null image when there is no room.
QImage turnedPicture(const QImage& picture, double degrees);

} // namespace glintmark::render
