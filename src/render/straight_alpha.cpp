#include "straight_alpha.h"

#include <algorithm>

namespace glintmark::render {

QImage straightAlpha(QImage image)
{
    if (image.format() == QImage::Format_ARGB32)
        return image;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return image.convertToFormat(QImage::Format_ARGB32);
    // In place where the image is not shared: the same 32 bits a pixel.
    image.detach();
    if (image.isNull())
        return image;
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = line[x];
            const uint a = qAlpha(p);
            if (a == 255)
                continue;
            if (a == 0) {
                line[x] = 0;
                continue;
            }
            const auto channel = [a](uint c) { return int(std::min(255u, (c * 255 + a / 2) / a)); };
            line[x] = qRgba(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)), int(a));
        }
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32);
    return image;
}

} // namespace glintmark::render
