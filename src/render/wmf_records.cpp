#include "wmf_records.h"

#include "gdi_values.h"

namespace glintmark::render::wmf {

using namespace glintmark::format;

namespace {
constexpr int maxRecords = 2'000'000;
} // namespace

std::optional<Headers> readHeaders(const ByteView& r)
{
    Headers h;
    qsizetype offset = 0;
    if (r.u32(0) == placeableKey) {
        if (!r.fits(0, 22))
            return std::nullopt;
        const double left = r.s16(6), top = r.s16(8), right = r.s16(10), bottom = r.s16(12);
        h.placeableBounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        h.unitsPerInch = r.u16(14);
        // The optional placeable header takes 22 bytes and the metafile header 18, so records
        // start at byte 40 with it and at 18 without.
        offset = 22;
    }
    const quint16 type = r.u16(offset);
    const quint16 headerWords = r.u16(offset + 2);
    if (!r.fits(offset, 18) || (type != 1 && type != 2) || headerWords != 9)
        return std::nullopt;
    h.firstRecord = offset + 18;
    return h;
}

QRectF findWindow(const ByteView& r, const Headers& h)
{
    std::optional<QPointF> origin;
    std::optional<QSizeF> extent;
    // The first origin and the first extent win, and the walk stops once both are known. Later
    // window records matter only during playback.
    forEachRecord(r, h.firstRecord, maxRecords, [&](int, quint16 function, qsizetype p, qsizetype) {
        if (function == record::setWindowOrigin && !origin)
            origin = QPointF(r.s16(p + 2), r.s16(p));
        if (function == record::setWindowExtent && !extent)
            extent = QSizeF(r.s16(p + 2), r.s16(p));
        return !(origin && extent);
    });
    // A zero or negative extent counts as empty here and falls through to the placeable bounds; a
    // missing origin counts as (0, 0). The result can be empty, so callers need their own
    // fallback.
    if (extent && !extent->isEmpty())
        return QRectF(origin.value_or(QPointF()), *extent);
    if (h.placeableBounds && !h.placeableBounds->isEmpty())
        return *h.placeableBounds;
    return {};
}

QPolygonF pointsAt(const ByteView& r, qsizetype offset, int count)
{
    QPolygonF polygon;
    // Checked before reserving, so a false count cannot claim memory. It is all or nothing: no
    // partial polygon is returned.
    if (count < 0 || !r.fits(offset, qsizetype(count) * 4))
        return polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon.append(QPointF(r.s16(offset + i * 4), r.s16(offset + i * 4 + 2)));
    return polygon;
}

QRectF rectFromLtrb(const ByteView& r, qsizetype params)
{
    // Stored bottom, right, top, left.
    const double bottom = r.s16(params), right = r.s16(params + 2), top = r.s16(params + 4), left = r.s16(params + 6);
    return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

QPen penFrom(const ByteView& r, qsizetype params)
{
    const quint16 style = r.u16(params);
    const double width = r.s16(params + 2);
    const QColor color = gdi::colorRef(r.u32(params + 6));
    QPen pen(color);
    pen.setStyle(gdi::penStyle(style));
    if (width <= 1) {
        pen.setCosmetic(true);
        pen.setWidthF(1);
    } else {
        pen.setWidthF(width);
    }
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush brushFrom(const ByteView& r, qsizetype params)
{
    return gdi::logBrush(r.u16(params), gdi::colorRef(r.u32(params + 2)), r.u16(params + 6));
}

} // namespace glintmark::render::wmf
