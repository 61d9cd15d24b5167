#include "gdi_values.h"

#include <algorithm>

namespace glintmark::render::gdi {

QColor colorRef(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

Qt::PenStyle penStyle(quint32 style)
{
    switch (style & 0x0F) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

QBrush logBrush(quint32 style, QColor color, quint32 hatch)
{
    static const Qt::BrushStyle hatches[]
        = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    switch (style) {
    case 1: return QBrush(Qt::NoBrush);
    case 2: return QBrush(color, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
    default: return QBrush(color);
    }
}

QPainterPath pulledWithin(QPainterPath path, const QRectF& allowed)
{
    if (allowed.contains(path.controlPointRect()))
        return path;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        path.setElementPositionAt(i, std::clamp(e.x, allowed.left(), allowed.right()),
                                  std::clamp(e.y, allowed.top(), allowed.bottom()));
    }
    return path;
}

} // namespace glintmark::render::gdi
