#include "turned_picture.h"

#include "alpha_conversion.h"

#include <QTransform>
#include <cmath>

namespace glintmark::render {

QImage turnedPicture(const QImage& picture, double degrees)
{
    const int w = picture.width(), h = picture.height();
    const QTransform turn = QImage::trueMatrix(QTransform().rotate(degrees), w, h);
    const QRect box = turn.mapRect(QRectF(0, 0, w, h)).toAlignedRect();
    QImage out(box.size(), QImage::Format_ARGB32_Premultiplied);
    QImage source = picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32); // exact from formats without opacity
    if (out.isNull() || source.isNull() || w == 0 || h == 0)
        return {};
    const bool straight = source.format() == QImage::Format_ARGB32;
    const auto at = [&](int x, int y) -> QRgb {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(y))[x];
        return straight ? premultipliedPixel(p) : p;
    };
    const QTransform back = turn.inverted();
    constexpr int one = 256; // weights in 256ths
    // One step right in the turned picture, in the source's pixels.
    const QPointF step(back.m11(), back.m12());
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The source point under the row's first pixel centre, with the
        // source's pixel centres at whole numbers.
        const QPointF start = back.map(QPointF(box.left() + 0.5, y + box.top() + 0.5)) - QPointF(0.5, 0.5);
        for (int x = 0; x < out.width(); ++x) {
            const QPointF s = start + step * double(x);
            const double fx = std::floor(s.x()), fy = std::floor(s.y());
            if (fx < -1 || fy < -1 || fx >= w || fy >= h) {
                line[x] = 0;
                continue;
            }
            const int x0 = int(fx), y0 = int(fy);
            const int dx = int(std::lround((s.x() - fx) * one)), dy = int(std::lround((s.y() - fy) * one));
            const QRgb p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1), p11 = at(x0 + 1, y0 + 1);
            const auto mix = [&](int shift) {
                const int top = int((p00 >> shift) & 0xFF) * (one - dx) + int((p10 >> shift) & 0xFF) * dx;
                const int bottom = int((p01 >> shift) & 0xFF) * (one - dx) + int((p11 >> shift) & 0xFF) * dx;
                return uint((top * (one - dy) + bottom * dy + one * one / 2) / (one * one));
            };
            line[x] = (mix(24) << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
        }
    }
    return out;
}

} // namespace glintmark::render
