#pragma once
// An enhanced metafile drawn at a chosen size on a clear canvas. Each
// platform draws it its own way: GDI on Windows, libemf2svg and QtSvg
// elsewhere.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace glintmark::render {

// A null image when the metafile cannot be drawn. The bytes are the whole
// metafile, its declared length checked.
QImage drawEnhancedMetafile(const QByteArray& bytes, QSize size);

} // namespace glintmark::render
