#include "wmf_player.h"

#include "canvas.h"

#include "gdi_values.h"
#include "wmf_records.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace glintmark::render {

using namespace glintmark::format;

namespace {

using namespace wmf;

constexpr int maxRecords = 2'000'000;
// Records name objects by a 16-bit index, so a much larger table could not be addressed.
constexpr int maxObjects = 65535;
constexpr qint64 maxPlayMilliseconds = 10'000;

// One slot of the object table. kind tells which of the other fields counts, and None marks a slot
// that is free for reuse.
struct GdiObject {
    enum class Kind { None, Pen, Brush, Font, Other } kind = Kind::None;
    QPen pen;
    QBrush brush;
    QFont font;
};

// What a saveState record keeps and a restoreState record brings back. The pen, brush and font are
// copies, so they outlive the slot they were chosen from.
struct DeviceState {
    QPointF windowOrigin{0, 0};
    QSizeF windowExtent{0, 0};
    QPen pen{Qt::black};
    QBrush brush{Qt::white};
    QFont font;
    QColor textColor{Qt::black};
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QPointF position;
};

class Player {
public:
    // Keeps references only: the view and the painter must both outlive the player.
    Player(const ByteView& r, QPainter& painter) : r_(r), painter_(painter) { }

    // The window passed in is just the starting point; window records met on the way replace it
    // and rebuild the transform.
    void play(qsizetype offset, const QSize& target, const QRectF& window)
    {
        target_ = target;
        state_.windowOrigin = window.topLeft();
        state_.windowExtent = window.size();
        applyTransform();
        objects_.assign(1, GdiObject());
        QElapsedTimer spent;
        spent.start();
        wmf::forEachRecord(r_, offset, maxRecords, [&](int count, quint16 function, qsizetype p, qsizetype length) {
            // The clock is read once every 64 records, at counts 0, 64, 128 and so on, to keep its
            // cost small. One slow record can therefore run past the limit before it is noticed.
            if ((count & 63) == 0 && spent.elapsed() > maxPlayMilliseconds)
                return false; // what is drawn so far is the picture
            record(function, p, length);
            return true;
        });
    }

private:
    // Maps the window onto the whole target. With origin (100, 50), extent 2000 by 1000 and a
    // target of 400 by 200, the scale is 0.2 and the logical point (600, 550) lands on pixel (100,
    // 100).
    void applyTransform()
    {
        QSizeF extent = state_.windowExtent;
        // A zero extent would divide by zero below; taking the target's side instead gives a scale
        // of 1.
        if (qFuzzyIsNull(extent.width()))
            extent.setWidth(target_.width());
        if (qFuzzyIsNull(extent.height()))
            extent.setHeight(target_.height());
        // QTransform applies the last call first, so points are moved by the origin in logical
        // units and scaled afterwards.
        QTransform t;
        t.scale(target_.width() / extent.width(), target_.height() / extent.height());
        t.translate(-state_.windowOrigin.x(), -state_.windowOrigin.y());
        painter_.setTransform(t);
    }

    // Picks the lowest free slot, because later records refer to objects by the number this order
    // gives them. After slots 0 to 2 are filled and 1 is deleted, the next object goes into 1, not
    // 3. Returns -1 when the table is full, and create then drops the object.
    int freeSlot()
    {
        for (size_t i = 0; i < objects_.size(); ++i)
            if (objects_[i].kind == GdiObject::Kind::None)
                return int(i);
        if (objects_.size() >= size_t(maxObjects))
            return -1;
        objects_.emplace_back();
        return int(objects_.size() - 1);
    }

    void create(GdiObject object)
    {
        const int slot = freeSlot();
        if (slot >= 0)
            objects_[size_t(slot)] = std::move(object);
    }

    // Coordinates far outside the picture pulled in to a margin around the window.
    QPainterPath bounded(const QPainterPath& path) const
    {
        const QRectF window = QRectF(state_.windowOrigin, state_.windowExtent).normalized();
        const double margin = std::max({window.width(), window.height(), 1.0}) * 2;
        return gdi::pulledWithin(path, window.adjusted(-margin, -margin, margin, margin));
    }

    void fillAndStroke(const QPainterPath& shape)
    {
        const QPainterPath path = bounded(shape);
        // Smoothing edges costs far more per edge: very large shapes go without.
        const bool smooth = path.elementCount() <= 2000;
        painter_.setRenderHint(QPainter::Antialiasing, smooth);
        painter_.fillPath(path, state_.brush);
        painter_.strokePath(path, state_.pen);
        // Turned back on because stroke and the other drawing calls rely on the hint renderWmf
        // set.
        painter_.setRenderHint(QPainter::Antialiasing, true);
    }

    void stroke(const QPainterPath& shape) { painter_.strokePath(bounded(shape), state_.pen); }

    // Draws part of an embedded bitmap. Data that does not fit or cannot be decoded is skipped,
    // and the rest of the metafile still plays.
    void drawDib(qsizetype dibOffset, qsizetype dibBytes, QRectF source, QRectF dest)
    {
        if (dibBytes <= 0 || !r_.fits(dibOffset, dibBytes))
            return;
        QImage image = decodeDib(r_.slice(dibOffset, dibBytes));
        if (image.isNull())
            return;
        const bool mirrorX = dest.width() < 0, mirrorY = dest.height() < 0;
        dest = dest.normalized();
        if (source.width() < 0 || source.height() < 0)
            source = source.normalized();
        // The source rectangle is flipped to QImage's top-down rows: in an image 100 rows high, a
        // source at y 10 with height 30 becomes rows 60 to 89.
        QRectF full(QPointF(0, 0), image.size());
        // Source rows count from the bottom in a bottom-up bitmap.
        QRectF from(source.x(), image.height() - source.y() - source.height(), source.width(), source.height());
        from = from.intersected(full);
        // A source that is empty or lies wholly outside the bitmap draws all of it rather than
        // nothing.
        if (from.isEmpty())
            from = full;
        if (mirrorX || mirrorY)
            image = image.mirrored(mirrorX, mirrorY);
        painter_.drawImage(dest, image, from);
    }

    void text(QPointF at, const QByteArray& bytes)
    {
        // Letters larger than twice the picture show nothing more, and Qt
        // would make room for each in its glyph cache: a hostile size costs
        // gigabytes (or, when they cannot be had, its font engine's end).
        QFont font = state_.font;
        // The picture's pixels a logical unit takes along its longer axis.
        const QTransform t = painter_.transform();
        const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
        const double largest = 2.0 * std::max(target_.width(), target_.height());
        // (A metafile that chose no font draws in the default one, sized in points.)
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
        if (scale > 0 && size * scale > largest)
            font.setPixelSize(std::max(1, int(largest / scale)));
        painter_.save();
        painter_.setFont(font);
        painter_.setPen(state_.textColor);
        painter_.drawText(at + QPointF(0, QFontMetricsF(font).ascent()), QString::fromLatin1(bytes));
        painter_.restore();
    }

    void record(quint16 function, qsizetype p, qsizetype length)
    {
        // Each handler returns true once it knows the function, even if it then ignored bad
        // parameters, so that no later handler sees the record.
        if (stateRecord(function, p) || objectRecord(function, p, length) || shapeRecord(function, p))
            return;
        bitmapOrTextRecord(function, p, length);
        // Records that do not draw (raster operations, escapes, mapper flags, ...) are passed over.
    }

    // Records that change the window, the state stack or the colours.
    bool stateRecord(quint16 function, qsizetype p)
    {
        switch (function) {
        case record::setWindowOrigin: state_.windowOrigin = QPointF(r_.s16(p + 2), r_.s16(p)); break;
        case record::setWindowExtent: state_.windowExtent = QSizeF(r_.s16(p + 2), r_.s16(p)); break;
        case record::offsetWindowOrigin: state_.windowOrigin += QPointF(r_.s16(p + 2), r_.s16(p)); break;
        case record::setPolyFillMode: state_.fillRule = r_.u16(p) == 2 ? Qt::WindingFill : Qt::OddEvenFill; return true;
        case record::setTextColor: state_.textColor = gdi::colorRef(r_.u32(p)); return true;
        case record::saveState:
            if (saved_.size() < 1024) {
                saved_.push_back(state_);
                painter_.save();
            }
            return true;
        case record::restoreState: {
            int n = r_.s16(p);
            if (n >= 0)
                n = -1;
            while (n++ < 0 && !saved_.empty()) {
                state_ = saved_.back();
                saved_.pop_back();
                painter_.restore();
            }
            break;
        }
        default: return false;
        }
        applyTransform();
        return true;
    }

    GdiObject fontFrom(qsizetype p, qsizetype length) const
    {
        GdiObject o;
        o.kind = GdiObject::Kind::Font;
        // The sign of the height is dropped. The lower bound of 1 matters because Qt rejects a
        // pixel size of zero. The size is in logical units, scaled by the painter's transform.
        const int height = std::abs(int(r_.s16(p)));
        o.font.setPixelSize(std::clamp(height, 1, 20000));
        o.font.setWeight(r_.s16(p + 8) >= 600 ? QFont::Bold : QFont::Normal);
        o.font.setItalic(r_.u8(p + 10) != 0);
        if (r_.fits(p + 18, 1)) {
            // The name takes up to 32 bytes from offset 18 and ends at the first zero byte, if
            // there is one.
            const qsizetype maxName = std::min<qsizetype>(32, length - 18);
            QByteArray name = r_.slice(p + 18, std::max<qsizetype>(0, maxName));
            name.detach();
            name.truncate(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
            o.font.setFamily(QString::fromLatin1(name));
        }
        return o;
    }

    // Records that make, choose and drop pens, brushes and fonts.
    bool objectRecord(quint16 function, qsizetype p, qsizetype length)
    {
        GdiObject o;
        switch (function) {
        case record::createPen:
            o.kind = GdiObject::Kind::Pen;
            o.pen = penFrom(r_, p);
            break;
        case record::createBrush:
            o.kind = GdiObject::Kind::Brush;
            o.brush = brushFrom(r_, p);
            break;
        case record::createFont: o = fontFrom(p, length); break;
        case record::createPatternBrush:
        case record::dibCreatePatternBrush:
            o.kind = GdiObject::Kind::Brush;
            // The pattern itself is not read; such a brush fills in plain grey.
            o.brush = QBrush(Qt::gray);
            break;
        case record::createPalette:
        // Nothing draws with these, but they must hold a slot. If a pen, a palette and a brush are
        // created in that order, the brush is object 2; skipping the palette would make it 1, and
        // a selection of 2 would miss it.
        case record::createRegion: o.kind = GdiObject::Kind::Other; break;
        case record::selectObject: {
            const quint16 index = r_.u16(p);
            // An index past the table leaves the current selection as it is. Empty slots and
            // objects of kind Other likewise change nothing.
            if (index >= objects_.size())
                return true;
            const GdiObject& chosen = objects_[index];
            if (chosen.kind == GdiObject::Kind::Pen)
                state_.pen = chosen.pen;
            else if (chosen.kind == GdiObject::Kind::Brush)
                state_.brush = chosen.brush;
            else if (chosen.kind == GdiObject::Kind::Font)
                state_.font = chosen.font;
            return true;
        }
        case record::deleteObject: {
            const quint16 index = r_.u16(p);
            // The slot is emptied, not erased: erasing would shift the numbers of the objects
            // after it.
            if (index < objects_.size())
                objects_[index] = GdiObject();
            return true;
        }
        default: return false;
        }
        create(o); // every object record takes a slot, as the records that follow count on
        return true;
    }

    // Records that draw lines and shapes.
    bool shapeRecord(quint16 function, qsizetype p)
    {
        QPainterPath path;
        path.setFillRule(state_.fillRule);
        switch (function) {
        case record::polygon:
        case record::polyline: {
            const QPolygonF polygon = pointsAt(r_, p + 2, r_.s16(p));
            if (polygon.size() < 2)
                return true;
            path.addPolygon(polygon);
            if (function == record::polyline) {
                stroke(path);
                return true;
            }
            path.closeSubpath();
            break;
        }
        case record::polyPolygon: {
            const int polygons = r_.u16(p);
            qsizetype pointsOffset = p + 2 + qsizetype(polygons) * 2;
            for (int i = 0; i < polygons && r_.fits(p + 2 + i * 2, 2); ++i) {
                const int count = r_.u16(p + 2 + i * 2);
                const QPolygonF polygon = pointsAt(r_, pointsOffset, count);
                if (polygon.isEmpty())
                    break;
                path.addPolygon(polygon);
                path.closeSubpath();
                pointsOffset += qsizetype(count) * 4;
            }
            break;
        }
        case record::rectangle: path.addRect(rectFromLtrb(r_, p)); break;
        case record::roundRect:
            path.addRoundedRect(rectFromLtrb(r_, p + 4), r_.s16(p + 2) / 2.0, r_.s16(p) / 2.0);
            break;
        case record::ellipse: path.addEllipse(rectFromLtrb(r_, p)); break;
        case record::moveTo: state_.position = QPointF(r_.s16(p + 2), r_.s16(p)); return true;
        case record::lineTo: {
            const QPointF to(r_.s16(p + 2), r_.s16(p));
            QPainterPath line(state_.position);
            line.lineTo(to);
            stroke(line);
            state_.position = to;
            return true;
        }
        case record::patBlt: {
            // The raster operations a pattern fill uses: the brush, black or
            // white. Those that work on what is there already are left out.
            constexpr quint32 patCopy = 0x00F00021, blackness = 0x00000042, whiteness = 0x00FF0062;
            const quint32 operation = r_.u32(p);
            if (operation != patCopy && operation != blackness && operation != whiteness)
                return true;
            QPainterPath area;
            area.addRect(QRectF(r_.s16(p + 10), r_.s16(p + 8), r_.s16(p + 6), r_.s16(p + 4)).normalized());
            const QBrush brush = operation == blackness ? QBrush(Qt::black)
                : operation == whiteness                ? QBrush(Qt::white)
                                                        : state_.brush;
            painter_.fillPath(bounded(area), brush);
            return true;
        }
        case record::intersectClipRect: {
            QPainterPath clip;
            clip.addRect(rectFromLtrb(r_, p));
            painter_.setClipPath(clip, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            return true;
        }
        default: return false;
        }
        fillAndStroke(path);
        return true;
    }

    // Records that draw bitmaps and text.
    void bitmapOrTextRecord(quint16 function, qsizetype p, qsizetype length)
    {
        switch (function) {
        case record::stretchDib: {
            const QRectF source(r_.s16(p + 12), r_.s16(p + 10), r_.s16(p + 8), r_.s16(p + 6));
            const QRectF dest(r_.s16(p + 20), r_.s16(p + 18), r_.s16(p + 16), r_.s16(p + 14));
            drawDib(p + 22, length - 22, source, dest);
            break;
        }
        case record::dibStretchBlt: {
            // Without a bitmap the record is exactly 22 bytes of parameters, with an unused word
            // where the bitmap would otherwise start.
            if (length <= 22)
                break; // a pattern fill without a bitmap
            const QRectF source(r_.s16(p + 10), r_.s16(p + 8), r_.s16(p + 6), r_.s16(p + 4));
            const QRectF dest(r_.s16(p + 18), r_.s16(p + 16), r_.s16(p + 14), r_.s16(p + 12));
            drawDib(p + 20, length - 20, source, dest);
            break;
        }
        case record::dibBitBlt: {
            if (length <= 18)
                break;
            const QRectF rect(r_.s16(p + 14), r_.s16(p + 12), r_.s16(p + 10), r_.s16(p + 8));
            // This record has one width and height for both sides, so the bitmap is copied without
            // stretching in logical units.
            const QRectF source(r_.s16(p + 6), r_.s16(p + 4), rect.width(), rect.height());
            drawDib(p + 16, length - 16, source, rect);
            break;
        }
        case record::textOut: {
            const int count = r_.s16(p);
            // The string is padded to an even length and the position follows it, y first. With 5
            // characters, padded is 6: the text starts at p + 2, y is at p + 8 and x at p + 10.
            const qsizetype padded = (count + 1) & ~1;
            if (count > 0 && r_.fits(p + 2, padded + 4))
                text(QPointF(r_.s16(p + 2 + padded + 2), r_.s16(p + 2 + padded)), r_.slice(p + 2, count));
            break;
        }
        case record::extTextOut: {
            const QPointF at(r_.s16(p + 2), r_.s16(p));
            const int count = r_.s16(p + 4);
            const quint16 options = r_.u16(p + 6);
            // Either option bit means that an 8-byte rectangle stands before the text, which then
            // starts at p + 16 instead of p + 8. The rectangle is skipped, not drawn.
            const qsizetype textOffset = p + 8 + ((options & 0x0006) ? 8 : 0);
            if (count > 0 && r_.fits(textOffset, count))
                text(at, r_.slice(textOffset, count));
            break;
        }
        default: break;
        }
    }

    const ByteView& r_;
    QPainter& painter_;
    QSize target_;
    DeviceState state_;
    std::vector<DeviceState> saved_;
    std::vector<GdiObject> objects_;
};

} // namespace

WmfInfo inspectWmf(const QByteArray& bytes)
{
    WmfInfo info;
    const ByteView r{bytes};
    const auto headers = readHeaders(r);
    if (!headers)
        return info;
    info.valid = true;
    info.window = findWindow(r, *headers);
    // Bounds of 2880 by 1440 at 1440 units per inch give 2 by 1 inches. Without a positive unit
    // count the size stays empty, which also avoids a division by zero.
    if (headers->placeableBounds && headers->unitsPerInch > 0)
        info.sizeInches = headers->placeableBounds->size() / headers->unitsPerInch;
    return info;
}

QImage renderWmf(const QByteArray& bytes, QSize size)
{
    const ByteView r{bytes};
    const auto headers = readHeaders(r);
    if (!headers || size.isEmpty())
        return {};
    QImage image = clearCanvas(size);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF window = findWindow(r, *headers);
    if (window.isEmpty())
        window = QRectF(QPointF(0, 0), QSizeF(size));
    Player(r, painter).play(headers->firstRecord, size, window);
    return image;
}

} // namespace glintmark::render
