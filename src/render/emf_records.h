#pragma once
// Enhanced metafile records: the type numbers the player knows, the header
// every metafile starts with, and the walk over whole records.

#include "format/container/byte_view.h"

#include <QRect>
#include <QSize>
#include <optional>

namespace glintmark::render::emf {

using namespace glintmark::format;

namespace record {
constexpr quint32 header = 1;
constexpr quint32 polyBezier = 2;
constexpr quint32 polygon = 3;
constexpr quint32 polyline = 4;
constexpr quint32 polyBezierTo = 5;
constexpr quint32 polylineTo = 6;
constexpr quint32 polyPolyline = 7;
constexpr quint32 polyPolygon = 8;
constexpr quint32 setWindowExtent = 9;
constexpr quint32 setWindowOrigin = 10;
constexpr quint32 setViewportExtent = 11;
constexpr quint32 setViewportOrigin = 12;
constexpr quint32 endOfFile = 14;
constexpr quint32 setPixel = 15;
constexpr quint32 setMapMode = 17;
constexpr quint32 setBackgroundMode = 18;
constexpr quint32 setPolyFillMode = 19;
constexpr quint32 setRasterOperation = 20; // SETROP2: how a pen or brush meets what is there
constexpr quint32 setStretchMode = 21;
constexpr quint32 setTextAlign = 22;
constexpr quint32 setTextColor = 24;
constexpr quint32 setBackgroundColor = 25;
constexpr quint32 offsetClip = 26;
constexpr quint32 moveTo = 27;
constexpr quint32 excludeClipRect = 29;
constexpr quint32 intersectClipRect = 30;
constexpr quint32 scaleViewportExtent = 31;
constexpr quint32 scaleWindowExtent = 32;
constexpr quint32 saveState = 33;    // SAVEDC
constexpr quint32 restoreState = 34; // RESTOREDC
constexpr quint32 setWorldTransform = 35;
constexpr quint32 modifyWorldTransform = 36;
constexpr quint32 selectObject = 37;
constexpr quint32 createPen = 38;
constexpr quint32 createBrush = 39;
constexpr quint32 deleteObject = 40;
constexpr quint32 ellipse = 42;
constexpr quint32 rectangle = 43;
constexpr quint32 roundRect = 44;
constexpr quint32 arc = 45;
constexpr quint32 chord = 46;
constexpr quint32 pie = 47;
constexpr quint32 lineTo = 54;
constexpr quint32 arcTo = 55;
constexpr quint32 polyDraw = 56;
constexpr quint32 beginPath = 59;
constexpr quint32 endPath = 60;
constexpr quint32 closeFigure = 61;
constexpr quint32 fillPath = 62;
constexpr quint32 strokeAndFillPath = 63;
constexpr quint32 strokePath = 64;
constexpr quint32 selectClipPath = 67;
constexpr quint32 abortPath = 68;
constexpr quint32 comment = 70;
constexpr quint32 fillRegion = 71;
constexpr quint32 selectClipRegion = 75; // EXTSELECTCLIPRGN
constexpr quint32 bitBlt = 76;
constexpr quint32 stretchBlt = 77;
constexpr quint32 setDibitsToDevice = 80;
constexpr quint32 stretchDibits = 81;
constexpr quint32 createFont = 82; // EXTCREATEFONTINDIRECTW
constexpr quint32 extTextOutW = 84;
constexpr quint32 polyBezier16 = 85;
constexpr quint32 polygon16 = 86;
constexpr quint32 polyline16 = 87;
constexpr quint32 polyBezierTo16 = 88;
constexpr quint32 polylineTo16 = 89;
constexpr quint32 polyPolyline16 = 90;
constexpr quint32 polyPolygon16 = 91;
constexpr quint32 polyDraw16 = 92;
constexpr quint32 createMonoBrush = 93;
constexpr quint32 createDibPatternBrush = 94;
constexpr quint32 extCreatePen = 95;
constexpr quint32 alphaBlend = 114;
} // namespace record

constexpr quint32 signature = 0x464D4520; // " EMF"

struct Header {
    QRect bounds;       // rclBounds: what is drawn, in reference-device pixels
    QRect frame;        // rclFrame: the picture's frame, in hundredths of a millimetre
    quint32 bytes = 0;  // the whole metafile, as it declares
    QSize devicePixels; // the reference device, in pixels
    QSize deviceMillimetres;
    qsizetype firstRecord = 0;
};

// The header, checked: its signature, and a declared size that lies within
// the bytes given.
std::optional<Header> readHeader(const ByteView& r);

// Calls visit(count, type, record offset, record length) for each whole
// record from the header's end, until the end record or visit returns false.
template <typename Visit> void forEachRecord(const ByteView& r, const Header& h, int maxRecords, Visit visit)
{
    const qsizetype end = qsizetype(h.bytes);
    qsizetype offset = h.firstRecord;
    for (int count = 0; count < maxRecords && r.fits(offset, 8, end); ++count) {
        const quint32 type = r.u32(offset);
        const qsizetype length = qsizetype(r.u32(offset + 4));
        if (length < 8 || (length & 3) != 0 || !r.fits(offset, length, end) || type == record::endOfFile)
            return;
        if (!visit(count, type, offset, length))
            return;
        offset += length;
    }
}

} // namespace glintmark::render::emf
