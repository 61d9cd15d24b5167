#include "wmf_records.h"

namespace glintmark::reader::wmf {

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
    forEachRecord(r, h.firstRecord, maxRecords, [&](int, quint16 function, qsizetype p, qsizetype) {
        if (function == record::setWindowOrigin && !origin)
            origin = QPointF(r.s16(p + 2), r.s16(p));
        if (function == record::setWindowExtent && !extent)
            extent = QSizeF(r.s16(p + 2), r.s16(p));
        return !(origin && extent);
    });
    if (extent && !extent->isEmpty())
        return QRectF(origin.value_or(QPointF()), *extent);
    if (h.placeableBounds && !h.placeableBounds->isEmpty())
        return *h.placeableBounds;
    return {};
}

} // namespace glintmark::reader::wmf
