// Enhanced metafiles played as GDI plays them: every record's coordinates go
// through the world transform, the map mode's window and viewport and the
// reference device onto the picture, and are drawn there in whole pixels,
// without smoothed edges. Publisher's page draws its metafiles through GDI
// (and a metafile that also carries GDI+ records draws their GDI twins the
// same way), so the picture shows the crisp one-pixel lines and stepped
// curves the page shows, on every system alike.
#include "emf_player.h"

#include "canvas.h"
#include "dib_decoder.h"
#include "emf_device_state.h"
#include "emf_records.h"
#include "gdi_values.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace glintmark::render {

using namespace glintmark::format;

namespace {

using namespace emf;
using namespace gdi;

constexpr int maxRecords = 2'000'000;
constexpr quint32 maxObjects = 65535;
constexpr qint64 maxPlayMilliseconds = 10'000;
constexpr int maxSavedStates = 1024;
constexpr quint32 maxPoints = 1'000'000;

double scaleOf(const QTransform& t)
{
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// Whether a transform keeps the axes (no turn, no shear): rectangles stay
// rectangles in whole pixels, as GDI's compatible mode draws them.
bool keepsAxes(const QTransform& t)
{
    return qFuzzyIsNull(t.m12()) && qFuzzyIsNull(t.m21());
}

QPolygonF rounded(const QPolygonF& points)
{
    QPolygonF out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out.append(QPointF(std::round(p.x()), std::round(p.y())));
    return out;
}

class Player {
public:
    Player(const ByteView& r, const Header& header, QPainter& painter, QSize target)
        : r_(r), header_(header), painter_(painter)
    {
        device_ = referenceDeviceOnto(target);
        // Letters larger than twice the picture show nothing more, and Qt
        // would make room for each in its glyph cache: a hostile size costs
        // gigabytes.
        largestText_ = std::clamp(2 * std::max(target.width(), target.height()), 1, 20000);
        const QRectF picture(QPointF(0, 0), QSizeF(target));
        margin_ = picture.adjusted(-2.0 * target.width() - 16, -2.0 * target.height() - 16, 2.0 * target.width() + 16,
                                   2.0 * target.height() + 16);
        updateTransform();
    }

    void play()
    {
        QElapsedTimer spent;
        spent.start();
        forEachRecord(r_, header_, maxRecords, [&](int count, quint32 type, qsizetype at, qsizetype length) {
            if ((count & 63) == 0 && spent.elapsed() > maxPlayMilliseconds)
                return false; // what is drawn so far is the picture
            end_ = at + length;
            record(type, at);
            return true;
        });
    }

private:
    // The reference device's pixels onto the picture: the metafile's frame
    // (in hundredths of a millimetre, as the device measures them) fills it.
    QTransform referenceDeviceOnto(QSize target) const
    {
        QRectF frame;
        const QSize pixels = header_.devicePixels, millimetres = header_.deviceMillimetres;
        if (pixels.width() > 0 && pixels.height() > 0 && millimetres.width() > 0 && millimetres.height() > 0) {
            const double x = pixels.width() / (millimetres.width() * 100.0);
            const double y = pixels.height() / (millimetres.height() * 100.0);
            const QRect f = header_.frame;
            frame = QRectF(f.left() * x, f.top() * y, (double(f.right()) - f.left()) * x,
                           (double(f.bottom()) - f.top()) * y);
        }
        if (frame.width() <= 0 || frame.height() <= 0) {
            const QRect b = header_.bounds;
            frame = QRectF(b.left(), b.top(), double(b.right()) - b.left() + 1, double(b.bottom()) - b.top() + 1);
        }
        QTransform t;
        if (frame.width() <= 0 || frame.height() <= 0)
            return t;
        t.scale(target.width() / frame.width(), target.height() / frame.height());
        t.translate(-frame.left(), -frame.top());
        return t;
    }

    // Logical units to the reference device, by the map mode.
    QTransform pageTransform() const
    {
        const DeviceState& s = state_;
        double sx = 1, sy = 1;
        const QSize pixels = header_.devicePixels, millimetres = header_.deviceMillimetres;
        const double perMmX = millimetres.width() > 0 ? pixels.width() / double(millimetres.width()) : 3.78;
        const double perMmY = millimetres.height() > 0 ? pixels.height() / double(millimetres.height()) : 3.78;
        const auto metric = [&](double mmPerUnit) {
            sx = perMmX * mmPerUnit;
            sy = -perMmY * mmPerUnit; // y grows upward in the metric modes
        };
        switch (s.mapMode) {
        case MapMode::Text: break;
        case MapMode::LowMetric: metric(0.1); break;
        case MapMode::HighMetric: metric(0.01); break;
        case MapMode::LowEnglish: metric(0.254); break;
        case MapMode::HighEnglish: metric(0.0254); break;
        case MapMode::Twips: metric(25.4 / 1440); break;
        case MapMode::Isotropic:
        case MapMode::Anisotropic:
            if (!qFuzzyIsNull(s.windowExtent.width()) && !qFuzzyIsNull(s.windowExtent.height())) {
                sx = s.viewportExtent.width() / s.windowExtent.width();
                sy = s.viewportExtent.height() / s.windowExtent.height();
            }
            if (s.mapMode == MapMode::Isotropic) {
                // The smaller of the two scales on both axes, each keeping its sign.
                const double both = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(both, sx);
                sy = std::copysign(both, sy);
            }
            break;
        }
        QTransform t;
        t.translate(s.viewportOrigin.x(), s.viewportOrigin.y());
        t.scale(sx, sy);
        t.translate(-s.windowOrigin.x(), -s.windowOrigin.y());
        return t;
    }

    void updateTransform() { toPicture_ = state_.world * pageTransform() * device_; }

    // Coordinates far outside the picture pulled in to the margin around it.
    QPainterPath bounded(const QPainterPath& path) const { return pulledWithin(path, margin_); }

    // The pen as it draws in the picture's pixels: a cosmetic pen, or one
    // that would be thinner than a pixel, is one pixel wide.
    QPen drawingPen() const
    {
        const GdiPen& p = state_.pen;
        if (p.style == Qt::NoPen || state_.rasterOperation == 11) // R2_NOP
            return QPen(Qt::NoPen);
        QPen pen(rasterColor(p.color));
        pen.setStyle(p.style);
        const double width = p.width * scaleOf(toPicture_);
        if (width <= 1.5) {
            // GDI's own dashes for a line a pixel wide, longer than Qt's.
            switch (p.style) {
            case Qt::DashLine: pen.setDashPattern({18, 6}); break;
            case Qt::DotLine: pen.setDashPattern({3, 3}); break;
            case Qt::DashDotLine: pen.setDashPattern({9, 6, 3, 6}); break;
            case Qt::DashDotDotLine: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
            default: break;
            }
            pen.setWidth(1);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
        } else {
            pen.setWidthF(width);
            pen.setCapStyle(p.cap);
            pen.setJoinStyle(p.join);
        }
        return pen;
    }

    QColor rasterColor(QColor color) const
    {
        switch (state_.rasterOperation) {
        case 1: return Qt::black;  // R2_BLACK
        case 16: return Qt::white; // R2_WHITE
        default: return color;
        }
    }

    QBrush drawingBrush() const
    {
        if (state_.rasterOperation == 11)
            return QBrush(Qt::NoBrush);
        QBrush brush = state_.brush;
        if (brush.style() == Qt::SolidPattern)
            brush.setColor(rasterColor(brush.color()));
        return brush;
    }

    void applyClip()
    {
        if (state_.clip)
            painter_.setClipPath(*state_.clip);
        else
            painter_.setClipping(false);
    }

    // Draws a shape already in the picture's pixels.
    void fillAndStroke(const QPainterPath& shape, bool fill, bool outline)
    {
        const QPainterPath path = bounded(shape);
        if (fill) {
            const QBrush brush = drawingBrush();
            if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush && state_.opaqueBackground)
                painter_.fillPath(path, state_.backgroundColor); // a hatch's gaps
            if (brush.style() != Qt::NoBrush)
                painter_.fillPath(path, brush);
        }
        if (outline) {
            const QPen pen = drawingPen();
            if (pen.style() != Qt::NoPen)
                painter_.strokePath(path, pen);
        }
    }

    QPainterPath picturePath(const QPainterPath& logical) const
    {
        QPainterPath path = toPicture_.map(logical);
        path.setFillRule(state_.fillRule);
        return path;
    }

    // A shape given in logical units: into the path being gathered, or drawn.
    void shape(const QPainterPath& logical, bool fill, bool outline)
    {
        QPainterPath path = picturePath(logical);
        if (gathering_) {
            gathered_.addPath(path);
            return;
        }
        fillAndStroke(path, fill, outline);
    }

    QPolygonF pictureRounded(const QPolygonF& logical) const { return rounded(toPicture_.map(logical)); }

    // A rectangle, ellipse or rounded rectangle. The record's box is
    // inclusive, its right and bottom edges part of it (a metafile records
    // what GDI's compatible mode would draw); it is drawn in whole pixels,
    // a pixel-wide outline along its outermost columns and rows.
    void boxShape(QRectF box, double cornerWidth, double cornerHeight, bool ellipse)
    {
        if (!keepsAxes(toPicture_) || gathering_) {
            QPainterPath path;
            if (ellipse)
                path.addEllipse(box);
            else if (cornerWidth > 0 || cornerHeight > 0)
                path.addRoundedRect(box, cornerWidth / 2, cornerHeight / 2);
            else
                path.addRect(box);
            shape(path, true, true);
            return;
        }
        QRectF outermost = toPicture_.mapRect(box);
        outermost = QRectF(QPointF(std::round(outermost.left()), std::round(outermost.top())),
                           QPointF(std::round(outermost.right()), std::round(outermost.bottom())));
        const double sx = std::abs(toPicture_.m11()), sy = std::abs(toPicture_.m22());
        const auto path = [&](QRectF r) {
            QPainterPath p;
            if (ellipse)
                p.addEllipse(r);
            else if (cornerWidth > 0 || cornerHeight > 0)
                p.addRoundedRect(r, cornerWidth * sx / 2, cornerHeight * sy / 2);
            else
                p.addRect(r);
            return p;
        };
        const QPen pen = drawingPen();
        // Filled, a pixel's centre lies inside when the pixel is within the
        // box, its last column and row too.
        fillAndStroke(path(outermost.adjusted(0, 0, 1, 1)), true, false);
        if (pen.style() != Qt::NoPen) {
            // A pixel-wide outline runs along the outermost pixels; a wider
            // one is centred on the box's edges.
            const QRectF along = pen.widthF() <= 1 ? outermost : outermost.adjusted(0, 0, 1, 1);
            fillAndStroke(path(along), false, true);
        }
    }

    QRectF rectAt(qsizetype at) const
    {
        return QRectF(QPointF(r_.s32(at), r_.s32(at + 4)), QPointF(r_.s32(at + 8), r_.s32(at + 12)));
    }

    // count points from `at`, each two 16-bit or two 32-bit values.
    QPolygonF points(qsizetype at, quint32 count, bool small) const
    {
        QPolygonF polygon;
        const qsizetype each = small ? 4 : 8;
        if (count > maxPoints || !r_.fits(at, qsizetype(count) * each, end_))
            return polygon;
        polygon.reserve(int(count));
        for (quint32 i = 0; i < count; ++i) {
            const qsizetype p = at + qsizetype(i) * each;
            polygon.append(small ? QPointF(r_.s16(p), r_.s16(p + 2)) : QPointF(r_.s32(p), r_.s32(p + 4)));
        }
        return polygon;
    }

    void record(quint32 type, qsizetype at)
    {
        if (stateRecord(type, at) || objectRecord(type, at) || shapeRecord(type, at) || pathRecord(type, at)
            || clipRecord(type, at))
            return;
        bitmapOrTextRecord(type, at);
        // Records that do not draw (comments, colour management, ...) are passed over.
    }

    // Records that change the mapping, the state stack or the colours.
    bool stateRecord(quint32 type, qsizetype at)
    {
        DeviceState& s = state_;
        const qsizetype p = at + 8;
        switch (type) {
        case record::setMapMode: {
            const quint32 mode = r_.u32(p);
            if (mode >= 1 && mode <= 8)
                s.mapMode = MapMode(mode);
            break;
        }
        case record::setWindowExtent:
            if (s.mapMode == MapMode::Isotropic || s.mapMode == MapMode::Anisotropic)
                s.windowExtent = QSizeF(r_.s32(p), r_.s32(p + 4));
            break;
        case record::setWindowOrigin: s.windowOrigin = QPointF(r_.s32(p), r_.s32(p + 4)); break;
        case record::setViewportExtent:
            if (s.mapMode == MapMode::Isotropic || s.mapMode == MapMode::Anisotropic)
                s.viewportExtent = QSizeF(r_.s32(p), r_.s32(p + 4));
            break;
        case record::setViewportOrigin: s.viewportOrigin = QPointF(r_.s32(p), r_.s32(p + 4)); break;
        case record::scaleWindowExtent:
        case record::scaleViewportExtent: {
            const qint32 xNum = r_.s32(p), xDenom = r_.s32(p + 4), yNum = r_.s32(p + 8), yDenom = r_.s32(p + 12);
            if (xDenom == 0 || yDenom == 0)
                return true;
            QSizeF& extent = type == record::scaleWindowExtent ? s.windowExtent : s.viewportExtent;
            extent = QSizeF(extent.width() * xNum / xDenom, extent.height() * yNum / yDenom);
            break;
        }
        case record::setWorldTransform: s.world = transformAt(p); break;
        case record::modifyWorldTransform: {
            const QTransform t = transformAt(p);
            switch (r_.u32(p + 24)) {
            case 1: s.world = QTransform(); break;
            case 2: s.world = t * s.world; break;
            case 3: s.world = s.world * t; break;
            case 4: s.world = t; break;
            default: break;
            }
            break;
        }
        case record::setBackgroundMode: s.opaqueBackground = r_.u32(p) == 2; return true;
        case record::setPolyFillMode: s.fillRule = r_.u32(p) == 2 ? Qt::WindingFill : Qt::OddEvenFill; return true;
        case record::setRasterOperation: s.rasterOperation = int(r_.u32(p)); return true;
        case record::setStretchMode: s.smoothStretch = r_.u32(p) == 4; return true; // HALFTONE
        case record::setTextAlign: s.textAlign = r_.u32(p); return true;
        case record::setTextColor: s.textColor = colorRef(r_.u32(p)); return true;
        case record::setBackgroundColor: s.backgroundColor = colorRef(r_.u32(p)); return true;
        case record::moveTo: s.position = QPointF(r_.s32(p), r_.s32(p + 4)); return true;
        case record::saveState:
            if (saved_.size() < size_t(maxSavedStates))
                saved_.push_back(state_);
            return true;
        case record::restoreState: {
            // A count back from the newest saved state (-1 the newest).
            qint32 n = r_.s32(p);
            if (n >= 0 || size_t(-qint64(n)) > saved_.size())
                return true;
            while (n++ < 0) {
                state_ = saved_.back();
                saved_.pop_back();
            }
            applyClip();
            break;
        }
        default: return false;
        }
        updateTransform();
        return true;
    }

    QTransform transformAt(qsizetype p) const
    {
        const auto f = [&](qsizetype at) {
            const quint32 bits = r_.u32(at);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return std::isfinite(value) ? double(value) : 0.0;
        };
        return QTransform(f(p), f(p + 4), f(p + 8), f(p + 12), f(p + 16), f(p + 20));
    }

    GdiObject fontAt(qsizetype p) const
    {
        GdiObject o;
        o.kind = GdiObject::Kind::Font;
        o.fontHeight = std::clamp(r_.s32(p), -100000, 100000);
        o.escapement = r_.s32(p + 8);
        o.font.setWeight(r_.s32(p + 16) >= 600 ? QFont::Bold : QFont::Normal);
        o.font.setItalic(r_.u8(p + 20) != 0);
        o.font.setUnderline(r_.u8(p + 21) != 0);
        o.font.setStrikeOut(r_.u8(p + 22) != 0);
        o.smoothText = r_.u8(p + 26) != 3; // NONANTIALIASED_QUALITY
        // Outlines as the font draws them, not fitted to a system's pixel
        // grid: the same letters wherever the same font is found.
        o.font.setHintingPreference(QFont::PreferNoHinting);
        QString name;
        for (qsizetype i = 0; i < 32 && r_.fits(p + 28 + i * 2, 2); ++i) {
            const char16_t c = r_.u16(p + 28 + i * 2);
            if (c == 0)
                break;
            name.append(QChar(c));
        }
        if (!name.isEmpty())
            o.font.setFamily(name);
        return o;
    }

    // Records that make, choose and drop pens, brushes and fonts.
    bool objectRecord(quint32 type, qsizetype at)
    {
        const qsizetype p = at + 8;
        GdiObject o;
        switch (type) {
        case record::createPen:
            o.kind = GdiObject::Kind::Pen;
            o.pen.style = penStyle(r_.u32(p + 4));
            o.pen.width = std::max(0, r_.s32(p + 8));
            o.pen.color = colorRef(r_.u32(p + 16));
            break;
        case record::extCreatePen: {
            o.kind = GdiObject::Kind::Pen;
            const quint32 style = r_.u32(p + 20);
            const bool geometric = (style & 0x00010000) != 0;
            o.pen.style = penStyle(style);
            o.pen.width = geometric ? double(r_.u32(p + 24)) : 0;
            if (r_.u32(p + 28) == 1) // a hollow brush draws no line
                o.pen.style = Qt::NoPen;
            o.pen.color = colorRef(r_.u32(p + 32));
            o.pen.cap = (style & 0x0F00) == 0x0100 ? Qt::SquareCap
                : (style & 0x0F00) == 0x0200       ? Qt::FlatCap
                                                   : Qt::RoundCap;
            o.pen.join = (style & 0xF000) == 0x1000 ? Qt::BevelJoin
                : (style & 0xF000) == 0x2000        ? Qt::MiterJoin
                                                    : Qt::RoundJoin;
            break;
        }
        case record::createBrush:
            o.kind = GdiObject::Kind::Brush;
            o.brush = logBrush(r_.u32(p + 4), colorRef(r_.u32(p + 8)), r_.u32(p + 12));
            break;
        case record::createDibPatternBrush:
        case record::createMonoBrush: {
            o.kind = GdiObject::Kind::Brush;
            const QImage pattern = dibAt(at, r_.u32(p + 8), r_.u32(p + 12), r_.u32(p + 16), r_.u32(p + 20));
            o.brush = pattern.isNull() ? QBrush(Qt::gray) : QBrush(pattern);
            break;
        }
        case record::createFont: o = fontAt(p + 4); break;
        case record::selectObject: {
            const quint32 index = r_.u32(p);
            const GdiObject* chosen = nullptr;
            std::optional<GdiObject> stock;
            if (index & 0x80000000) {
                stock = stockObject(index);
                chosen = stock ? &*stock : nullptr;
            } else if (index < objects_.size()) {
                chosen = &objects_[index];
            }
            if (!chosen)
                return true;
            if (chosen->kind == GdiObject::Kind::Pen)
                state_.pen = chosen->pen;
            else if (chosen->kind == GdiObject::Kind::Brush)
                state_.brush = chosen->brush;
            else if (chosen->kind == GdiObject::Kind::Font)
                state_.font = *chosen;
            return true;
        }
        case record::deleteObject: {
            const quint32 index = r_.u32(p);
            if (index < objects_.size())
                objects_[index] = GdiObject();
            return true;
        }
        default: return false;
        }
        // Each object record names the slot it fills.
        const quint32 slot = r_.u32(p);
        if (slot > 0 && slot < maxObjects) {
            if (objects_.size() <= slot)
                objects_.resize(size_t(slot) + 1);
            objects_[slot] = std::move(o);
        }
        return true;
    }

    // The path arcs, chords and pies follow: the ellipse in `box`, from the
    // ray through `from` anticlockwise to the ray through `to`.
    static QPainterPath arcPath(QRectF box, QPointF from, QPointF to, quint32 type)
    {
        const QPointF c = box.center();
        // Logical y grows downward, so the angles Qt counts upward are negated.
        const double start = qRadiansToDegrees(std::atan2(-(from.y() - c.y()), from.x() - c.x()));
        double end = qRadiansToDegrees(std::atan2(-(to.y() - c.y()), to.x() - c.x()));
        double sweep = end - start;
        if (sweep <= 0)
            sweep += 360;
        QPainterPath path;
        if (type == record::pie)
            path.moveTo(c);
        else
            path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (type != record::arc)
            path.closeSubpath();
        return path;
    }

    // Records that draw lines and shapes.
    bool shapeRecord(quint32 type, qsizetype at)
    {
        const qsizetype p = at + 8;
        switch (type) {
        case record::polygon:
        case record::polygon16:
        case record::polyline:
        case record::polyline16:
        case record::polyBezier:
        case record::polyBezier16: {
            const bool small = type == record::polygon16 || type == record::polyline16 || type == record::polyBezier16;
            const QPolygonF logical = points(p + 20, r_.u32(p + 16), small);
            if (logical.size() < 2)
                return true;
            QPainterPath path;
            if (type == record::polyBezier || type == record::polyBezier16) {
                path.moveTo(logical.first());
                for (qsizetype i = 1; i + 2 < logical.size(); i += 3)
                    path.cubicTo(logical[i], logical[i + 1], logical[i + 2]);
                shape(path, false, true);
                return true;
            }
            const bool closed = type == record::polygon || type == record::polygon16;
            if (gathering_) {
                path.addPolygon(logical);
                if (closed)
                    path.closeSubpath();
                shape(path, closed, true);
                return true;
            }
            QPainterPath pixels;
            pixels.setFillRule(state_.fillRule);
            pixels.addPolygon(pictureRounded(logical));
            if (closed)
                pixels.closeSubpath();
            fillAndStroke(pixels, closed, true);
            return true;
        }
        case record::polylineTo:
        case record::polylineTo16:
        case record::polyBezierTo:
        case record::polyBezierTo16: {
            const bool small = type == record::polylineTo16 || type == record::polyBezierTo16;
            const QPolygonF logical = points(p + 20, r_.u32(p + 16), small);
            if (logical.isEmpty())
                return true;
            QPainterPath path(state_.position);
            if (type == record::polyBezierTo || type == record::polyBezierTo16) {
                for (qsizetype i = 0; i + 2 < logical.size(); i += 3)
                    path.cubicTo(logical[i], logical[i + 1], logical[i + 2]);
            } else {
                for (const QPointF& point : logical)
                    path.lineTo(point);
            }
            state_.position = path.currentPosition();
            lineShape(path);
            return true;
        }
        case record::polyPolygon:
        case record::polyPolygon16:
        case record::polyPolyline:
        case record::polyPolyline16: {
            const bool small = type == record::polyPolygon16 || type == record::polyPolyline16;
            const bool closed = type == record::polyPolygon || type == record::polyPolygon16;
            const quint32 polygons = r_.u32(p + 16), total = r_.u32(p + 20);
            if (polygons > maxPoints || total > maxPoints || !r_.fits(p + 24, qsizetype(polygons) * 4, end_))
                return true;
            const QPolygonF all = points(p + 24 + qsizetype(polygons) * 4, total, small);
            QPainterPath path;
            path.setFillRule(state_.fillRule);
            qsizetype next = 0;
            for (quint32 i = 0; i < polygons; ++i) {
                const quint32 count = r_.u32(p + 24 + qsizetype(i) * 4);
                if (count > quint32(all.size() - next))
                    break;
                const QPolygonF one = all.mid(next, qsizetype(count));
                next += qsizetype(count);
                path.addPolygon(gathering_ ? one : pictureRounded(one));
                if (closed)
                    path.closeSubpath();
            }
            if (gathering_)
                shape(path, closed, true);
            else
                fillAndStroke(path, closed, true);
            return true;
        }
        case record::polyDraw:
        case record::polyDraw16: {
            const quint32 count = r_.u32(p + 16);
            const bool small = type == record::polyDraw16;
            const QPolygonF logical = points(p + 20, count, small);
            const qsizetype types = p + 20 + qsizetype(count) * (small ? 4 : 8);
            if (logical.isEmpty() || !r_.fits(types, qsizetype(count), end_))
                return true;
            QPainterPath path(state_.position);
            for (qsizetype i = 0; i < logical.size(); ++i) {
                const quint8 kind = r_.u8(types + i);
                if ((kind & 0x06) == 0x06)
                    path.moveTo(logical[i]);
                else if ((kind & 0x06) == 0x04 && i + 2 < logical.size()) {
                    path.cubicTo(logical[i], logical[i + 1], logical[i + 2]);
                    i += 2;
                } else
                    path.lineTo(logical[i]);
                if (kind & 0x01)
                    path.closeSubpath();
            }
            state_.position = path.currentPosition();
            lineShape(path);
            return true;
        }
        case record::lineTo: {
            const QPointF to(r_.s32(p), r_.s32(p + 4));
            QPainterPath path(state_.position);
            path.lineTo(to);
            state_.position = to;
            lineShape(path);
            return true;
        }
        case record::rectangle: boxShape(rectAt(p), 0, 0, false); return true;
        case record::roundRect: boxShape(rectAt(p), r_.s32(p + 16), r_.s32(p + 20), false); return true;
        case record::ellipse: boxShape(rectAt(p), 0, 0, true); return true;
        case record::arc:
        case record::arcTo:
        case record::chord:
        case record::pie: {
            const QRectF box = rectAt(p).normalized();
            const QPointF from(r_.s32(p + 16), r_.s32(p + 20)), to(r_.s32(p + 24), r_.s32(p + 28));
            QPainterPath path = arcPath(box, from, to, type == record::arcTo ? record::arc : type);
            if (type == record::arcTo) {
                QPainterPath joined(state_.position);
                joined.lineTo(path.pointAtPercent(0));
                joined.connectPath(path);
                state_.position = path.currentPosition();
                lineShape(joined);
                return true;
            }
            shape(path, type != record::arc, true);
            return true;
        }
        case record::setPixel: {
            if (gathering_)
                return true;
            const QPointF at = toPicture_.map(QPointF(r_.s32(p), r_.s32(p + 4)));
            painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), colorRef(r_.u32(p + 8)));
            return true;
        }
        default: return false;
        }
    }

    // A line from the current position: drawn, or added to the path being
    // gathered without starting a figure of its own.
    void lineShape(const QPainterPath& logical)
    {
        if (gathering_) {
            gathered_.connectPath(toPicture_.map(logical));
            return;
        }
        QPainterPath pixels;
        for (const QPolygonF& part : logical.toSubpathPolygons(toPicture_))
            pixels.addPolygon(rounded(part));
        fillAndStroke(pixels, false, true);
    }

    bool pathRecord(quint32 type, qsizetype at)
    {
        switch (type) {
        case record::beginPath:
            gathering_ = true;
            gathered_ = QPainterPath();
            gathered_.moveTo(toPicture_.map(state_.position));
            return true;
        case record::endPath: gathering_ = false; return true;
        case record::abortPath:
            gathering_ = false;
            gathered_ = QPainterPath();
            return true;
        case record::closeFigure:
            if (gathering_)
                gathered_.closeSubpath();
            return true;
        case record::fillPath:
        case record::strokePath:
        case record::strokeAndFillPath: {
            if (gathering_)
                return true;
            QPainterPath path = gathered_;
            path.setFillRule(state_.fillRule);
            fillAndStroke(path, type != record::strokePath, type != record::fillPath);
            gathered_ = QPainterPath();
            return true;
        }
        case record::selectClipPath: {
            if (gathering_)
                return true;
            QPainterPath path = gathered_;
            path.setFillRule(state_.fillRule);
            combineClip(path, r_.u32(at + 8));
            gathered_ = QPainterPath();
            return true;
        }
        default: return false;
        }
    }

    // The clip combined with an area in the picture's pixels, by a region
    // mode: 1 and, 2 or, 3 exclusive or, 4 difference, 5 copy.
    void combineClip(const QPainterPath& area, quint32 mode)
    {
        QPainterPath everything;
        everything.addRect(margin_);
        const QPainterPath current = state_.clip.value_or(everything);
        switch (mode) {
        case 1: state_.clip = current.intersected(area); break;
        case 2: state_.clip = current.united(area); break;
        case 3: state_.clip = current.united(area).subtracted(current.intersected(area)); break;
        case 4: state_.clip = current.subtracted(area); break;
        case 5: state_.clip = area; break;
        default: return;
        }
        applyClip();
    }

    // A region's rectangles, in reference-device pixels, as a path in the picture's.
    std::optional<QPainterPath> regionAt(qsizetype at, quint32 bytes) const
    {
        if (bytes < 32 || !r_.fits(at, qsizetype(bytes), end_))
            return std::nullopt;
        const quint32 count = r_.u32(at + 8);
        if (count > maxPoints || qsizetype(count) * 16 > qsizetype(bytes) - 32)
            return std::nullopt;
        QPainterPath area;
        for (quint32 i = 0; i < count; ++i) {
            const qsizetype rect = at + 32 + qsizetype(i) * 16;
            area.addRect(QRectF(QPointF(r_.s32(rect), r_.s32(rect + 4)), QPointF(r_.s32(rect + 8), r_.s32(rect + 12))));
        }
        return device_.map(area);
    }

    bool clipRecord(quint32 type, qsizetype at)
    {
        const qsizetype p = at + 8;
        switch (type) {
        case record::intersectClipRect:
        case record::excludeClipRect: {
            QPainterPath area;
            area.addPolygon(rounded(toPicture_.map(QPolygonF(rectAt(p).normalized()))));
            area.closeSubpath();
            combineClip(area, type == record::intersectClipRect ? 1 : 4);
            return true;
        }
        case record::selectClipRegion: {
            const quint32 bytes = r_.u32(p), mode = r_.u32(p + 4);
            if (bytes == 0) {
                if (mode == 5) { // a copy of no region: the whole picture again
                    state_.clip.reset();
                    applyClip();
                }
                return true;
            }
            if (const auto area = regionAt(p + 8, bytes))
                combineClip(*area, mode);
            return true;
        }
        case record::offsetClip:
            if (state_.clip) {
                const QPointF by = toPicture_.map(QPointF(r_.s32(p), r_.s32(p + 4))) - toPicture_.map(QPointF(0, 0));
                state_.clip->translate(by);
                applyClip();
            }
            return true;
        case record::fillRegion: {
            const quint32 bytes = r_.u32(p + 16), brush = r_.u32(p + 20);
            const auto area = regionAt(p + 24, bytes);
            QBrush fill = state_.brush;
            if (brush & 0x80000000) {
                if (const auto stock = stockObject(brush); stock && stock->kind == GdiObject::Kind::Brush)
                    fill = stock->brush;
            } else if (brush < objects_.size() && objects_[brush].kind == GdiObject::Kind::Brush) {
                fill = objects_[brush].brush;
            }
            if (area && fill.style() != Qt::NoBrush)
                painter_.fillPath(bounded(*area), fill);
            return true;
        }
        default: return false;
        }
    }

    // A bitmap a record carries: its info header and palette at one offset
    // from the record's start, its pixels at another.
    QImage dibAt(qsizetype recordAt, quint32 infoOffset, quint32 infoBytes, quint32 bitsOffset, quint32 bitsBytes) const
    {
        const qsizetype info = recordAt + qsizetype(infoOffset), bits = recordAt + qsizetype(bitsOffset);
        if (infoBytes == 0 || !r_.fits(info, qsizetype(infoBytes), end_) || !r_.fits(bits, qsizetype(bitsBytes), end_))
            return {};
        return decodeDib(r_.slice(info, qsizetype(infoBytes)) + r_.slice(bits, qsizetype(bitsBytes)));
    }

    // A bitmap drawn from `source` (its pixels, top row first) into `dest`
    // (logical units), by a raster operation.
    void drawBitmap(QImage image, QRectF source, QRectF dest, quint32 operation)
    {
        if (image.isNull() || gathering_)
            return;
        constexpr quint32 sourceCopy = 0x00CC0020, sourceAnd = 0x008800C6, sourcePaint = 0x00EE0086,
                          sourceInvert = 0x00660046;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (operation) {
        case sourceCopy: break;
        // Masks laid on a white page: what is white leaves the page as it
        // is under an "and", what is black under an "or".
        case sourceAnd:
            image = withColourClear(image, qRgb(255, 255, 255));
            mode = QPainter::CompositionMode_Multiply;
            break;
        case sourcePaint:
            image = withColourClear(image, qRgb(0, 0, 0));
            mode = QPainter::CompositionMode_Screen;
            break;
        case sourceInvert:
            image = withColourClear(image, qRgb(0, 0, 0));
            mode = QPainter::CompositionMode_Difference;
            break;
        default:
            if ((operation & 0x00FF0000) != 0x00CC0000)
                return; // operations that do not lay the bitmap down
        }
        const bool mirrorX = dest.width() < 0, mirrorY = dest.height() < 0;
        source = source.normalized();
        QRectF from = source.intersected(QRectF(QPointF(0, 0), QSizeF(image.size())));
        if (from.isEmpty())
            from = QRectF(QPointF(0, 0), QSizeF(image.size()));
        if (mirrorX || mirrorY) {
            image = image.mirrored(mirrorX, mirrorY);
            if (mirrorX)
                from.moveLeft(image.width() - from.right());
            if (mirrorY)
                from.moveTop(image.height() - from.bottom());
        }
        painter_.save();
        painter_.setCompositionMode(mode);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, state_.smoothStretch);
        const QRectF into = dest.normalized();
        if (keepsAxes(toPicture_)) {
            const QRectF pixels = toPicture_.mapRect(into);
            painter_.drawImage(QRectF(QPointF(std::round(pixels.left()), std::round(pixels.top())),
                                      QPointF(std::round(pixels.right()), std::round(pixels.bottom()))),
                               image, from);
        } else {
            painter_.setTransform(toPicture_);
            painter_.drawImage(into, image, from);
        }
        painter_.restore();
    }

    static QImage withColourClear(const QImage& image, QRgb colour)
    {
        QImage out = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                if ((line[x] & 0x00FFFFFF) == (colour & 0x00FFFFFF))
                    line[x] = 0;
        }
        return out;
    }

    // A source rectangle given from the bitmap's bottom row, as DIB records
    // count it, turned to count from the top.
    static QRectF fromTop(const QImage& image, QRectF source)
    {
        return QRectF(source.x(), image.height() - source.y() - source.height(), source.width(), source.height());
    }

    void patternFill(QRectF dest, quint32 operation)
    {
        constexpr quint32 patCopy = 0x00F00021, blackness = 0x00000042, whiteness = 0x00FF0062;
        QBrush brush;
        if (operation == patCopy)
            brush = drawingBrush();
        else if (operation == blackness)
            brush = QBrush(Qt::black);
        else if (operation == whiteness)
            brush = QBrush(Qt::white);
        else
            return;
        QPainterPath path;
        path.addPolygon(rounded(toPicture_.map(QPolygonF(dest.normalized()))));
        path.closeSubpath();
        if (!gathering_ && brush.style() != Qt::NoBrush)
            painter_.fillPath(bounded(path), brush);
    }

    void bitmapOrTextRecord(quint32 type, qsizetype at)
    {
        const qsizetype p = at + 8;
        switch (type) {
        case record::stretchDibits: {
            const QImage image = dibAt(at, r_.u32(p + 40), r_.u32(p + 44), r_.u32(p + 48), r_.u32(p + 52));
            const QRectF source(r_.s32(p + 24), r_.s32(p + 28), r_.s32(p + 32), r_.s32(p + 36));
            const QRectF dest(r_.s32(p + 16), r_.s32(p + 20), r_.s32(p + 64), r_.s32(p + 68));
            drawBitmap(image, fromTop(image, source), dest, r_.u32(p + 60));
            break;
        }
        case record::setDibitsToDevice: {
            const QImage image = dibAt(at, r_.u32(p + 40), r_.u32(p + 44), r_.u32(p + 48), r_.u32(p + 52));
            const QRectF source(r_.s32(p + 24), r_.s32(p + 28), r_.s32(p + 32), r_.s32(p + 36));
            const QRectF dest(r_.s32(p + 16), r_.s32(p + 20), source.width(), source.height());
            drawBitmap(image, fromTop(image, source), dest, 0x00CC0020);
            break;
        }
        case record::bitBlt:
        case record::stretchBlt:
        case record::alphaBlend: {
            const QRectF dest(r_.s32(p + 16), r_.s32(p + 20), r_.s32(p + 24), r_.s32(p + 28));
            const quint32 operation = r_.u32(p + 32);
            const quint32 infoBytes = r_.u32(p + 80);
            if (infoBytes == 0) {
                if (type != record::alphaBlend)
                    patternFill(dest, operation);
                break;
            }
            const QImage image = dibAt(at, r_.u32(p + 76), infoBytes, r_.u32(p + 84), r_.u32(p + 88));
            QSizeF sourceSize = dest.size();
            if (type != record::bitBlt)
                sourceSize = QSizeF(r_.s32(p + 92), r_.s32(p + 96));
            const QRectF source(QPointF(r_.s32(p + 36), r_.s32(p + 40)), sourceSize);
            if (type == record::alphaBlend) {
                // BLENDFUNCTION: a constant opacity in its third byte.
                const double opacity = ((operation >> 16) & 0xFF) / 255.0;
                painter_.save();
                painter_.setOpacity(opacity);
                drawBitmap(image, source, dest, 0x00CC0020);
                painter_.restore();
            } else {
                drawBitmap(image, source, dest, operation);
            }
            break;
        }
        case record::extTextOutW: text(at); break;
        default: break;
        }
    }

    // Text as GDI lays it: the font made at its size in the picture's
    // pixels, each character at the advance the record gives.
    void text(qsizetype at)
    {
        const qsizetype t = at + 36; // the EMRTEXT
        const QPointF reference(r_.s32(t), r_.s32(t + 4));
        const quint32 count = r_.u32(t + 8), options = r_.u32(t + 16);
        const qsizetype stringAt = at + qsizetype(r_.u32(t + 12));
        if (gathering_ || count == 0 || count > 65536 || !r_.fits(stringAt, qsizetype(count) * 2, end_))
            return;
        QString string;
        string.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i)
            string.append(QChar(char16_t(r_.u16(stringAt + qsizetype(i) * 2))));
        const GdiObject& f = state_.font;
        const double scale = std::abs(toPicture_.m22()) + std::abs(toPicture_.m21());
        QFont font = f.font;
        const double height = std::abs(f.fontHeight) * (scale > 0 ? scale : 1);
        // A whole number of pixels, at most largestText_ (and NaN or
        // infinity, from a hostile transform, as the largest too).
        const auto pixels = [this](double wanted) {
            return std::isnan(wanted) ? largestText_ : int(std::clamp(wanted + 0.5, 1.0, double(largestText_)));
        };
        font.setPixelSize(pixels(height));
        if (f.fontHeight > 0) {
            // A positive height is the whole cell's, ascent and descent.
            const QFontMetricsF cell(font);
            if (cell.height() > 0)
                font.setPixelSize(pixels(height * height / cell.height()));
        }
        const QFontMetricsF metrics(font);
        const QPointF origin = toPicture_.map((state_.textAlign & 1) ? state_.position : reference);

        // Advances: the record's own (logical units), or the font's.
        std::vector<double> advances;
        const quint32 dxOffset = r_.u32(t + 36);
        const bool pairs = (options & 0x2000) != 0;
        const qsizetype dx = at + qsizetype(dxOffset);
        const bool haveDx = dxOffset != 0 && r_.fits(dx, qsizetype(count) * (pairs ? 8 : 4), end_);
        const double xScale = std::abs(toPicture_.m11()) + std::abs(toPicture_.m12());
        double width = 0;
        for (quint32 i = 0; i < count; ++i) {
            const double advance = haveDx ? r_.s32(dx + qsizetype(i) * (pairs ? 8 : 4)) * xScale
                                          : metrics.horizontalAdvance(string.at(qsizetype(i)));
            advances.push_back(advance);
            width += advance;
        }

        double x = 0;
        switch (state_.textAlign & 0x06) {
        case 2: x = -width; break;     // TA_RIGHT
        case 6: x = -width / 2; break; // TA_CENTER
        default: break;
        }
        double y = metrics.ascent(); // TA_TOP
        if ((state_.textAlign & 0x18) == 0x18)
            y = 0; // TA_BASELINE
        else if (state_.textAlign & 0x08)
            y = -metrics.descent(); // TA_BOTTOM

        painter_.save();
        painter_.resetTransform();
        painter_.translate(origin);
        // Escapement turns the line anticlockwise; the picture's y may run
        // either way, as the mapping says.
        const double turn = -f.escapement / 10.0 * (toPicture_.m22() < 0 ? -1 : 1);
        if (!qFuzzyIsNull(turn))
            painter_.rotate(turn);
        if ((options & 0x0002) && state_.opaqueBackground) // ETO_OPAQUE
            painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()), state_.backgroundColor);
        painter_.setRenderHint(QPainter::TextAntialiasing, f.smoothText);
        painter_.setFont(font);
        painter_.setPen(rasterColor(state_.textColor));
        for (quint32 i = 0; i < count; ++i) {
            painter_.drawText(QPointF(x, y), QString(string.at(qsizetype(i))));
            x += advances[i];
        }
        painter_.restore();
        if (state_.textAlign & 1)
            state_.position = toPicture_.inverted().map(origin + QPointF(width, 0));
    }

    const ByteView& r_;
    const Header& header_;
    QPainter& painter_;
    QTransform device_;    // reference-device pixels to the picture's
    QTransform toPicture_; // logical units to the picture's pixels
    QRectF margin_;
    int largestText_ = 1; // pixels
    qsizetype end_ = 0;   // where the record being played ends
    DeviceState state_;
    std::vector<DeviceState> saved_;
    std::vector<GdiObject> objects_;
    bool gathering_ = false; // between a path's begin and end records
    QPainterPath gathered_;  // in the picture's pixels
};

} // namespace

QImage drawEnhancedMetafile(const QByteArray& bytes, QSize size)
{
    const ByteView r{bytes};
    const auto header = readHeader(r);
    if (!header || size.isEmpty())
        return {};
    QImage image = clearCanvas(size);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    Player(r, *header, painter, size).play();
    return image;
}

} // namespace glintmark::render
