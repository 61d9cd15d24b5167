#pragma once
// Plays an enhanced metafile onto a clear canvas of a chosen size, as GDI
// draws it: the records Publisher documents use (shapes, paths, clipping,
// bitmaps, text, the map modes and world transforms), with bounded work for
// hostile input. The same drawing on every system.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace glintmark::render {

// A null image when the metafile cannot be drawn. The bytes are the whole
// metafile, its declared length checked.
QImage drawEnhancedMetafile(const QByteArray& bytes, QSize size);

} // namespace glintmark::render
