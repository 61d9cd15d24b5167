#pragma once
// Device-independent bitmaps, as metafiles and embedded objects hold them.

#include <QByteArray>
#include <QImage>

namespace glintmark::render {

// Turns a device-independent bitmap (info header, palette, pixels) into an
// image; a null image when it is malformed.
QImage decodeDib(const QByteArray& dib);

} // namespace glintmark::render
