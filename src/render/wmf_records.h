#pragma once
// Windows metafile records: the function numbers the player knows, and the
// headers every metafile starts with.

#include "format/container/byte_view.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <optional>

namespace glintmark::render::wmf {

using namespace glintmark::format;

namespace record {
constexpr quint16 saveState = 0x001E; // SAVEDC
constexpr quint16 createPalette = 0x00F7;
constexpr quint16 setPolyFillMode = 0x0106;
constexpr quint16 restoreState = 0x0127; // RESTOREDC
constexpr quint16 selectObject = 0x012D;
constexpr quint16 createPatternBrush = 0x0142;
constexpr quint16 deleteObject = 0x01F0;
constexpr quint16 dibCreatePatternBrush = 0x01F9;
constexpr quint16 setTextColor = 0x0209;
constexpr quint16 setWindowOrigin = 0x020B;
constexpr quint16 setWindowExtent = 0x020C;
constexpr quint16 offsetWindowOrigin = 0x020F;
constexpr quint16 lineTo = 0x0213;
constexpr quint16 moveTo = 0x0214;
constexpr quint16 createPen = 0x02FA;
constexpr quint16 createFont = 0x02FB;
constexpr quint16 createBrush = 0x02FC;
constexpr quint16 polygon = 0x0324;
constexpr quint16 polyline = 0x0325;
constexpr quint16 intersectClipRect = 0x0416;
constexpr quint16 ellipse = 0x0418;
constexpr quint16 rectangle = 0x041B;
constexpr quint16 textOut = 0x0521;
constexpr quint16 polyPolygon = 0x0538;
constexpr quint16 roundRect = 0x061C;
constexpr quint16 patBlt = 0x061D; // fills a rectangle with the brush, by a raster operation
constexpr quint16 createRegion = 0x06FF;
constexpr quint16 dibBitBlt = 0x0940;
constexpr quint16 extTextOut = 0x0A32;
constexpr quint16 dibStretchBlt = 0x0B41;
constexpr quint16 stretchDib = 0x0F43;
} // namespace record

constexpr quint32 placeableKey = 0x9AC6CDD7;

struct Headers {
    qsizetype firstRecord = 0;
    std::optional<QRectF> placeableBounds;
    double unitsPerInch = 0;
};

// The placeable header (when there is one) and the metafile header.
std::optional<Headers> readHeaders(const ByteView& r);

// The window the records set up, or the placeable bounds.
QRectF findWindow(const ByteView& r, const Headers& h);

// Calls visit(function, parameters offset, parameters length) for each whole
// record from `offset`, until the end record or visit returns false.
template <typename Visit> void forEachRecord(const ByteView& r, qsizetype offset, int maxRecords, Visit visit)
{
    for (int count = 0; count < maxRecords && r.fits(offset, 6); ++count) {
        const quint32 words = r.u32(offset);
        const quint16 function = r.u16(offset + 4);
        const qsizetype bytes = qsizetype(words) * 2;
        if (words < 3 || function == 0 || !r.fits(offset, bytes))
            return;
        if (!visit(count, function, offset + 6, bytes - 6))
            return;
        offset += bytes;
    }
}

// Record parameters as Qt's drawing objects.
QPolygonF pointsAt(const ByteView& r, qsizetype offset, int count);
// A rectangle stored bottom, right, top, left.
QRectF rectFromLtrb(const ByteView& r, qsizetype params);
QPen penFrom(const ByteView& r, qsizetype params);
QBrush brushFrom(const ByteView& r, qsizetype params);

} // namespace glintmark::render::wmf
