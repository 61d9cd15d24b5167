#pragma once
// Plays a Windows metafile onto a QPainter: the record types Publisher
// documents use (polygons, lines, rectangles, ellipses, embedded bitmaps,
// text, clipping), with bounded work for hostile input.

#include "dib_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

namespace glintmark::render {

struct WmfInfo {
    bool valid = false;
    QRectF window;     // logical coordinates the drawing uses
    QSizeF sizeInches; // from a placeable header; empty when there is none
};

// Reads the headers and the window the records set up, without drawing.
WmfInfo inspectWmf(const QByteArray& bytes);

// Draws the metafile scaled into an image of the given size on a clear canvas;
// a null image when the data is not a metafile.
QImage renderWmf(const QByteArray& bytes, QSize size);

} // namespace glintmark::render
