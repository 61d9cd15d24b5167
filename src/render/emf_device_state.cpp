#include "emf_device_state.h"

#include "gdi_values.h"

namespace glintmark::render::emf {

std::optional<GdiObject> stockObject(quint32 index)
{
    GdiObject o;
    const auto brush = [&](QBrush b) {
        o.kind = GdiObject::Kind::Brush;
        o.brush = std::move(b);
        return o;
    };
    const auto pen = [&](QColor c, Qt::PenStyle style) {
        o.kind = GdiObject::Kind::Pen;
        o.pen.color = c;
        o.pen.style = style;
        return o;
    };
    switch (index & 0x7FFFFFFF) {
    case 0: return brush(QBrush(Qt::white));
    case 1: return brush(QBrush(QColor(0xC0, 0xC0, 0xC0)));
    case 2: return brush(QBrush(QColor(0x80, 0x80, 0x80)));
    case 3: return brush(QBrush(QColor(0x40, 0x40, 0x40)));
    case 4: return brush(QBrush(Qt::black));
    case 5: return brush(QBrush(Qt::NoBrush));
    case 6: return pen(Qt::white, Qt::SolidLine);
    case 7: return pen(Qt::black, Qt::SolidLine);
    case 8: return pen(Qt::black, Qt::NoPen);
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        o.kind = GdiObject::Kind::Font;
        o.fontHeight = -13;
        return o;
    case 18: return brush(QBrush(Qt::white));      // DC_BRUSH
    case 19: return pen(Qt::black, Qt::SolidLine); // DC_PEN
    default: return std::nullopt;
    }
}

} // namespace glintmark::render::emf
