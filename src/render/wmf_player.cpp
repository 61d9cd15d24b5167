#include "wmf_player.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <algorithm>
#include <optional>
#include <vector>

namespace glintmark::reader {

namespace {

constexpr quint32 placeableKey = 0x9AC6CDD7;
constexpr int maxRecords = 2'000'000;
constexpr int maxObjects = 65535;
constexpr qint64 maxPlayMilliseconds = 10'000;

class Reader {
public:
    Reader(const char* data, qsizetype size) : data_(data), size_(size) {}
    bool has(qsizetype offset, qsizetype bytes) const { return offset >= 0 && bytes >= 0 && offset + bytes <= size_; }
    quint16 u16(qsizetype offset) const { return has(offset, 2) ? qFromLittleEndian<quint16>(data_ + offset) : 0; }
    qint16 i16(qsizetype offset) const { return qint16(u16(offset)); }
    quint32 u32(qsizetype offset) const { return has(offset, 4) ? qFromLittleEndian<quint32>(data_ + offset) : 0; }
    const char* at(qsizetype offset) const { return data_ + offset; }
    qsizetype size() const { return size_; }

private:
    const char* data_;
    qsizetype size_;
};

QColor colorRef(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

struct Headers {
    qsizetype firstRecord = 0;
    std::optional<QRectF> placeableBounds;
    double unitsPerInch = 0;
};

std::optional<Headers> readHeaders(const Reader& r)
{
    Headers h;
    qsizetype offset = 0;
    if (r.u32(0) == placeableKey) {
        if (!r.has(0, 22))
            return std::nullopt;
        const double left = r.i16(6), top = r.i16(8), right = r.i16(10), bottom = r.i16(12);
        h.placeableBounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        h.unitsPerInch = r.u16(14);
        offset = 22;
    }
    const quint16 type = r.u16(offset);
    const quint16 headerWords = r.u16(offset + 2);
    if (!r.has(offset, 18) || (type != 1 && type != 2) || headerWords != 9)
        return std::nullopt;
    h.firstRecord = offset + 18;
    return h;
}

struct GdiObject {
    enum class Kind { None, Pen, Brush, Font, Other } kind = Kind::None;
    QPen pen;
    QBrush brush;
    QFont font;
    int escapement = 0;
};

struct DeviceState {
    QPointF windowOrigin{0, 0};
    QSizeF windowExtent{0, 0};
    QPen pen{Qt::black};
    QBrush brush{Qt::white};
    QFont font;
    QColor textColor{Qt::black};
    QColor backgroundColor{Qt::white};
    bool opaqueBackground = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QPointF position;
    std::optional<QPainterPath> clip;
};

QPolygonF pointsAt(const Reader& r, qsizetype offset, int count)
{
    QPolygonF polygon;
    if (count < 0 || !r.has(offset, qsizetype(count) * 4))
        return polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon.append(QPointF(r.i16(offset + i * 4), r.i16(offset + i * 4 + 2)));
    return polygon;
}

QRectF rectFromLtrb(const Reader& r, qsizetype params)
{
    // Stored bottom, right, top, left.
    const double bottom = r.i16(params), right = r.i16(params + 2), top = r.i16(params + 4), left = r.i16(params + 6);
    return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

QPen penFrom(const Reader& r, qsizetype params)
{
    const quint16 style = r.u16(params);
    const double width = r.i16(params + 2);
    const QColor color = colorRef(r.u32(params + 6));
    QPen pen(color);
    switch (style & 0x0F) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    case 5: pen.setStyle(Qt::NoPen); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    if (width <= 1) {
        pen.setCosmetic(true);
        pen.setWidthF(1);
    } else {
        pen.setWidthF(width);
    }
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush brushFrom(const Reader& r, qsizetype params)
{
    const quint16 style = r.u16(params);
    const QColor color = colorRef(r.u32(params + 2));
    switch (style) {
    case 0: return QBrush(color);
    case 1: return QBrush(Qt::NoBrush);
    case 2: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const quint16 hatch = r.u16(params + 6);
        return QBrush(color, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
    }
    default: return QBrush(color);
    }
}

class Player {
public:
    Player(const Reader& r, QPainter& painter) : r_(r), painter_(painter) {}

    void play(qsizetype offset, const QSize& target, const QRectF& window)
    {
        target_ = target;
        state_.windowOrigin = window.topLeft();
        state_.windowExtent = window.size();
        applyTransform();
        objects_.assign(1, GdiObject());
        QElapsedTimer spent;
        spent.start();
        for (int count = 0; count < maxRecords && r_.has(offset, 6); ++count) {
            if ((count & 63) == 0 && spent.elapsed() > maxPlayMilliseconds)
                break; // what is drawn so far is the picture
            const quint32 words = r_.u32(offset);
            const quint16 function = r_.u16(offset + 4);
            if (words < 3 || function == 0)
                break;
            const qsizetype bytes = qsizetype(words) * 2;
            if (!r_.has(offset, bytes))
                break;
            record(function, offset + 6, bytes - 6);
            offset += bytes;
        }
    }

private:
    void applyTransform()
    {
        QSizeF extent = state_.windowExtent;
        if (qFuzzyIsNull(extent.width()))
            extent.setWidth(target_.width());
        if (qFuzzyIsNull(extent.height()))
            extent.setHeight(target_.height());
        QTransform t;
        t.scale(target_.width() / extent.width(), target_.height() / extent.height());
        t.translate(-state_.windowOrigin.x(), -state_.windowOrigin.y());
        painter_.setTransform(t);
    }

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

    // Coordinates far outside the picture only slow the rasterizer down (a
    // hostile metafile can make it take minutes); they are pulled in to a
    // margin around the window, which changes nothing that shows.
    QPainterPath bounded(QPainterPath path) const
    {
        const QRectF window = QRectF(state_.windowOrigin, state_.windowExtent).normalized();
        const double margin = std::max({window.width(), window.height(), 1.0}) * 2;
        const QRectF allowed = window.adjusted(-margin, -margin, margin, margin);
        if (allowed.contains(path.controlPointRect()))
            return path;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            path.setElementPositionAt(i, std::clamp(e.x, allowed.left(), allowed.right()),
                                      std::clamp(e.y, allowed.top(), allowed.bottom()));
        }
        return path;
    }

    void fillAndStroke(const QPainterPath& shape)
    {
        const QPainterPath path = bounded(shape);
        // Smoothing edges costs far more per edge: very large shapes go without.
        const bool smooth = path.elementCount() <= 2000;
        painter_.setRenderHint(QPainter::Antialiasing, smooth);
        painter_.fillPath(path, state_.brush);
        painter_.strokePath(path, state_.pen);
        painter_.setRenderHint(QPainter::Antialiasing, true);
    }

    void stroke(const QPainterPath& shape) { painter_.strokePath(bounded(shape), state_.pen); }

    void drawDib(qsizetype dibOffset, qsizetype dibBytes, QRectF source, QRectF dest)
    {
        if (dibBytes <= 0 || !r_.has(dibOffset, dibBytes))
            return;
        QImage image = decodeDib(QByteArray::fromRawData(r_.at(dibOffset), dibBytes));
        if (image.isNull())
            return;
        const bool mirrorX = dest.width() < 0, mirrorY = dest.height() < 0;
        dest = dest.normalized();
        if (source.width() < 0 || source.height() < 0)
            source = source.normalized();
        QRectF full(QPointF(0, 0), image.size());
        // Source rows count from the bottom in a bottom-up bitmap.
        QRectF from(source.x(), image.height() - source.y() - source.height(), source.width(), source.height());
        from = from.intersected(full);
        if (from.isEmpty())
            from = full;
        if (mirrorX || mirrorY)
            image = image.mirrored(mirrorX, mirrorY);
        painter_.drawImage(dest, image, from);
    }

    void text(QPointF at, const QByteArray& bytes)
    {
        painter_.save();
        painter_.setFont(state_.font);
        painter_.setPen(state_.textColor);
        painter_.drawText(at + QPointF(0, QFontMetricsF(state_.font).ascent()), QString::fromLatin1(bytes));
        painter_.restore();
    }

    void record(quint16 function, qsizetype p, qsizetype length)
    {
        switch (function) {
        case 0x020B: // SETWINDOWORG
            state_.windowOrigin = QPointF(r_.i16(p + 2), r_.i16(p));
            applyTransform();
            break;
        case 0x020C: // SETWINDOWEXT
            state_.windowExtent = QSizeF(r_.i16(p + 2), r_.i16(p));
            applyTransform();
            break;
        case 0x020F: // OFFSETWINDOWORG
            state_.windowOrigin += QPointF(r_.i16(p + 2), r_.i16(p));
            applyTransform();
            break;
        case 0x02FA: { // CREATEPENINDIRECT
            GdiObject o;
            o.kind = GdiObject::Kind::Pen;
            o.pen = penFrom(r_, p);
            create(o);
            break;
        }
        case 0x02FC: { // CREATEBRUSHINDIRECT
            GdiObject o;
            o.kind = GdiObject::Kind::Brush;
            o.brush = brushFrom(r_, p);
            create(o);
            break;
        }
        case 0x02FB: { // CREATEFONTINDIRECT
            GdiObject o;
            o.kind = GdiObject::Kind::Font;
            const int height = std::abs(int(r_.i16(p)));
            o.font.setPixelSize(std::clamp(height, 1, 20000));
            o.font.setWeight(r_.i16(p + 8) >= 600 ? QFont::Bold : QFont::Normal);
            o.font.setItalic(r_.has(p + 10, 1) && r_.at(p + 10)[0] != 0);
            if (r_.has(p + 18, 1)) {
                const qsizetype maxName = std::min<qsizetype>(32, length - 18);
                QByteArray name(r_.at(p + 18), std::max<qsizetype>(0, maxName));
                name.truncate(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
                o.font.setFamily(QString::fromLatin1(name));
            }
            create(o);
            break;
        }
        case 0x00F7: case 0x0142: case 0x01F9: case 0x06FF: { // palette, pattern brushes, region
            GdiObject o;
            o.kind = function == 0x0142 || function == 0x01F9 ? GdiObject::Kind::Brush : GdiObject::Kind::Other;
            if (o.kind == GdiObject::Kind::Brush)
                o.brush = QBrush(Qt::gray);
            create(o);
            break;
        }
        case 0x012D: { // SELECTOBJECT
            const quint16 index = r_.u16(p);
            if (index >= objects_.size())
                break;
            const GdiObject& o = objects_[index];
            if (o.kind == GdiObject::Kind::Pen) state_.pen = o.pen;
            else if (o.kind == GdiObject::Kind::Brush) state_.brush = o.brush;
            else if (o.kind == GdiObject::Kind::Font) state_.font = o.font;
            break;
        }
        case 0x01F0: { // DELETEOBJECT
            const quint16 index = r_.u16(p);
            if (index < objects_.size())
                objects_[index] = GdiObject();
            break;
        }
        case 0x0106: state_.fillRule = r_.u16(p) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 0x0102: state_.opaqueBackground = r_.u16(p) == 2; break;
        case 0x0201: state_.backgroundColor = colorRef(r_.u32(p)); break;
        case 0x0209: state_.textColor = colorRef(r_.u32(p)); break;
        case 0x001E: // SAVEDC
            if (saved_.size() < 1024) {
                saved_.push_back(state_);
                painter_.save();
            }
            break;
        case 0x0127: { // RESTOREDC
            int n = r_.i16(p);
            if (n >= 0)
                n = -1;
            while (n++ < 0 && !saved_.empty()) {
                state_ = saved_.back();
                saved_.pop_back();
                painter_.restore();
            }
            applyTransform();
            break;
        }
        case 0x0324: case 0x0325: { // POLYGON, POLYLINE
            const QPolygonF polygon = pointsAt(r_, p + 2, r_.i16(p));
            if (polygon.size() < 2)
                break;
            QPainterPath path;
            path.setFillRule(state_.fillRule);
            if (function == 0x0324) {
                path.addPolygon(polygon);
                path.closeSubpath();
                fillAndStroke(path);
            } else {
                path.addPolygon(polygon);
                stroke(path);
            }
            break;
        }
        case 0x0538: { // POLYPOLYGON
            const int polygons = r_.u16(p);
            qsizetype pointsOffset = p + 2 + qsizetype(polygons) * 2;
            QPainterPath path;
            path.setFillRule(state_.fillRule);
            for (int i = 0; i < polygons && r_.has(p + 2 + i * 2, 2); ++i) {
                const int count = r_.u16(p + 2 + i * 2);
                const QPolygonF polygon = pointsAt(r_, pointsOffset, count);
                if (polygon.isEmpty())
                    break;
                path.addPolygon(polygon);
                path.closeSubpath();
                pointsOffset += qsizetype(count) * 4;
            }
            fillAndStroke(path);
            break;
        }
        case 0x041B: { // RECTANGLE
            QPainterPath path;
            path.addRect(rectFromLtrb(r_, p));
            fillAndStroke(path);
            break;
        }
        case 0x061C: { // ROUNDRECT
            QPainterPath path;
            path.addRoundedRect(rectFromLtrb(r_, p + 4), r_.i16(p + 2) / 2.0, r_.i16(p) / 2.0);
            fillAndStroke(path);
            break;
        }
        case 0x0418: { // ELLIPSE
            QPainterPath path;
            path.addEllipse(rectFromLtrb(r_, p));
            fillAndStroke(path);
            break;
        }
        case 0x0214: state_.position = QPointF(r_.i16(p + 2), r_.i16(p)); break; // MOVETO
        case 0x0213: { // LINETO
            const QPointF to(r_.i16(p + 2), r_.i16(p));
            QPainterPath path(state_.position);
            path.lineTo(to);
            stroke(path);
            state_.position = to;
            break;
        }
        case 0x0416: { // INTERSECTCLIPRECT
            QPainterPath clip;
            clip.addRect(rectFromLtrb(r_, p));
            painter_.setClipPath(clip, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            break;
        }
        case 0x0F43: { // STRETCHDIB
            const QRectF source(r_.i16(p + 12), r_.i16(p + 10), r_.i16(p + 8), r_.i16(p + 6));
            const QRectF dest(r_.i16(p + 20), r_.i16(p + 18), r_.i16(p + 16), r_.i16(p + 14));
            drawDib(p + 22, length - 22, source, dest);
            break;
        }
        case 0x0B41: { // DIBSTRETCHBLT
            if (length <= 22)
                break; // a pattern fill without a bitmap
            const QRectF source(r_.i16(p + 10), r_.i16(p + 8), r_.i16(p + 6), r_.i16(p + 4));
            const QRectF dest(r_.i16(p + 18), r_.i16(p + 16), r_.i16(p + 14), r_.i16(p + 12));
            drawDib(p + 20, length - 20, source, dest);
            break;
        }
        case 0x0940: { // DIBBITBLT
            if (length <= 18)
                break;
            const QRectF rect(r_.i16(p + 14), r_.i16(p + 12), r_.i16(p + 10), r_.i16(p + 8));
            const QRectF source(r_.i16(p + 6), r_.i16(p + 4), rect.width(), rect.height());
            drawDib(p + 16, length - 16, source, rect);
            break;
        }
        case 0x0521: { // TEXTOUT
            const int count = r_.i16(p);
            const qsizetype padded = (count + 1) & ~1;
            if (count <= 0 || !r_.has(p + 2, padded + 4))
                break;
            text(QPointF(r_.i16(p + 2 + padded + 2), r_.i16(p + 2 + padded)), QByteArray(r_.at(p + 2), count));
            break;
        }
        case 0x0A32: { // EXTTEXTOUT
            const QPointF at(r_.i16(p + 2), r_.i16(p));
            const int count = r_.i16(p + 4);
            const quint16 options = r_.u16(p + 6);
            const qsizetype textOffset = p + 8 + ((options & 0x0006) ? 8 : 0);
            if (count <= 0 || !r_.has(textOffset, count))
                break;
            text(at, QByteArray(r_.at(textOffset), count));
            break;
        }
        default:
            break; // records that do not draw (ROP, escapes, mapper flags, ...)
        }
    }

    const Reader& r_;
    QPainter& painter_;
    QSize target_;
    DeviceState state_;
    std::vector<DeviceState> saved_;
    std::vector<GdiObject> objects_;
};

// The window the records set up, or the placeable bounds.
QRectF findWindow(const Reader& r, const Headers& h)
{
    std::optional<QPointF> origin;
    std::optional<QSizeF> extent;
    qsizetype offset = h.firstRecord;
    for (int count = 0; count < maxRecords && r.has(offset, 6); ++count) {
        const quint32 words = r.u32(offset);
        const quint16 function = r.u16(offset + 4);
        if (words < 3 || function == 0 || !r.has(offset, qsizetype(words) * 2))
            break;
        if (function == 0x020B && !origin)
            origin = QPointF(r.i16(offset + 8), r.i16(offset + 6));
        if (function == 0x020C && !extent)
            extent = QSizeF(r.i16(offset + 8), r.i16(offset + 6));
        if (origin && extent)
            break;
        offset += qsizetype(words) * 2;
    }
    if (extent && !extent->isEmpty())
        return QRectF(origin.value_or(QPointF()), *extent);
    if (h.placeableBounds && !h.placeableBounds->isEmpty())
        return *h.placeableBounds;
    return {};
}

} // namespace

WmfInfo inspectWmf(const QByteArray& bytes)
{
    WmfInfo info;
    const Reader r(bytes.constData(), bytes.size());
    const auto headers = readHeaders(r);
    if (!headers)
        return info;
    info.valid = true;
    info.window = findWindow(r, *headers);
    if (headers->placeableBounds && headers->unitsPerInch > 0)
        info.sizeInches = headers->placeableBounds->size() / headers->unitsPerInch;
    return info;
}

QImage renderWmf(const QByteArray& bytes, QSize size)
{
    const Reader r(bytes.constData(), bytes.size());
    const auto headers = readHeaders(r);
    if (!headers || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF window = findWindow(r, *headers);
    if (window.isEmpty())
        window = QRectF(QPointF(0, 0), QSizeF(size));
    Player(r, painter).play(headers->firstRecord, size, window);
    return image;
}

QImage decodeDib(const QByteArray& dib)
{
    if (dib.size() < 12)
        return {};
    const Reader r(dib.constData(), dib.size());
    const quint32 headerSize = r.u32(0);
    quint32 paletteEntries = 0;
    quint32 masks = 0;
    if (headerSize == 12) { // core header: 3-byte palette entries
        const quint16 bits = r.u16(10);
        paletteEntries = bits <= 8 ? (1u << bits) * 3 : 0;
    } else if (headerSize >= 40 && headerSize <= 124) {
        const quint16 bits = r.u16(14);
        const quint32 compression = r.u32(16);
        quint32 used = r.u32(32);
        if (bits <= 8 && (used == 0 || used > 256))
            used = 1u << bits;
        paletteEntries = bits <= 8 ? used * 4 : used * 4;
        if (headerSize == 40 && (compression == 3 || compression == 6))
            masks = compression == 3 ? 12 : 16;
        if (bits > 8 && used > 4096)
            return {};
    } else {
        return {};
    }
    const quint32 pixelOffset = 14 + headerSize + masks + paletteEntries;
    QByteArray file;
    file.reserve(14 + dib.size());
    file.append("BM", 2);
    const quint32 fileSize = qToLittleEndian(quint32(14 + dib.size()));
    file.append(reinterpret_cast<const char*>(&fileSize), 4);
    file.append(QByteArray(4, '\0'));
    const quint32 offsetLe = qToLittleEndian(pixelOffset);
    file.append(reinterpret_cast<const char*>(&offsetLe), 4);
    file.append(dib);
    QImage image;
    image.loadFromData(file, "BMP");
    return image;
}

} // namespace glintmark::reader
