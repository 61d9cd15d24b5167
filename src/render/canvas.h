#pragma once
// The canvas a picture is drawn on: clear, so that what the drawing leaves
// undrawn shows what lies beneath it on the page (a format without
// transparency lays it on white later).

#include <QImage>

namespace glintmark::render {

// Premultiplied, as QPainter draws fastest; null when there is no room.
inline QImage clearCanvas(QSize size)
{
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    if (!canvas.isNull())
        canvas.fill(Qt::transparent);
    return canvas;
}

} // namespace glintmark::render
