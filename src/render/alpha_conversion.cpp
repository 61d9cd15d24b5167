#include "alpha_conversion.h"

#include <algorithm>

namespace glintmark::render {

QRgb premultipliedPixel(QRgb p)
{
    const uint a = qAlpha(p);
    if (a == 255)
        return p;
    const auto channel = [a](uint c) { return int((c * a + 127) / 255); };
    return qRgba(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)), int(a));
}

QImage premultipliedAlpha(QImage image)
{
    if (image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    if (image.format() != QImage::Format_ARGB32)
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.detach();
    if (image.isNull())
        return image;
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = premultipliedPixel(line[x]);
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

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
