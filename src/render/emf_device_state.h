#pragma once
// What an enhanced metafile's records set up as GDI keeps it: the pens,
// brushes and fonts they make and choose, and the device context's state
// (mapping, colours, modes, clip) that SaveDC keeps and RestoreDC brings back.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QTransform>
#include <optional>

namespace glintmark::render::emf {

enum class MapMode { Text = 1, LowMetric, HighMetric, LowEnglish, HighEnglish, Twips, Isotropic, Anisotropic };

// A pen as GDI keeps it: its width in logical units (zero for a cosmetic
// pen, always one device pixel wide).
struct GdiPen {
    QColor color{Qt::black};
    Qt::PenStyle style = Qt::SolidLine;
    double width = 0;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

struct GdiObject {
    enum class Kind { None, Pen, Brush, Font, Other } kind = Kind::None;
    GdiPen pen;
    QBrush brush;
    QFont font;
    double fontHeight = 0; // logical units; negative for the character's own height
    double escapement = 0; // tenths of a degree, anticlockwise
    bool smoothText = true;
};

struct DeviceState {
    MapMode mapMode = MapMode::Text;
    QPointF windowOrigin{0, 0};
    QSizeF windowExtent{1, 1};
    QPointF viewportOrigin{0, 0};
    QSizeF viewportExtent{1, 1};
    QTransform world;
    GdiPen pen;
    QBrush brush{Qt::white};
    GdiObject font;
    QColor textColor{Qt::black};
    QColor backgroundColor{Qt::white};
    bool opaqueBackground = true;
    quint32 textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int rasterOperation = 13; // R2_COPYPEN
    bool smoothStretch = false;
    QPointF position;
    std::optional<QPainterPath> clip; // in the picture's pixels; none when all of it
};

// A stock object (the index with its high bit set): nothing for one GDI does not have.
std::optional<GdiObject> stockObject(quint32 index);

} // namespace glintmark::render::emf
