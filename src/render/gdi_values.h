#pragma once
// What both metafile players read alike: GDI's colours, pen styles and
// brushes as Qt's, and the pulling in of coordinates no picture shows.

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

namespace glintmark::render::gdi {

// A COLORREF's red, green and blue.
QColor colorRef(quint32 value);
// A pen style's dashes (PS_DASH ...), PS_NULL as no pen.
Qt::PenStyle penStyle(quint32 style);
// A LOGBRUSH's brush: solid, hollow or hatched (anything else solid).
QBrush logBrush(quint32 style, QColor color, quint32 hatch);

// Coordinates far outside the picture only slow the rasterizer down (a
// hostile metafile can make it take minutes): the path with its points
// pulled in to `allowed`, a margin around what shows, which changes
// nothing that shows.
QPainterPath pulledWithin(QPainterPath path, const QRectF& allowed);

} // namespace glintmark::render::gdi
