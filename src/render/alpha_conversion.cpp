#include "alpha_conversion.h"

#include <algorithm>

namespace glintmark::render {

namespace {

// Every pixel of a 32-bit image through `convert`, in place where the image
// is not shared (the same 32 bits a pixel), then named as `to`.
template <typename Convert> QImage everyPixel(QImage image, QImage::Format to, Convert convert)
{
    image.detach();
    if (image.isNull())
        return image;
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = convert(line[x]);
    }
    image.reinterpretAsFormat(to);
    return image;
}

QRgb straightPixel(QRgb p)
{
    const uint a = qAlpha(p);
    if (a == 255 || a == 0)
        return a ? p : 0;
    const auto channel = [a](uint c) { return int(std::min(255u, (c * 255 + a / 2) / a)); };
    return qRgba(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)), int(a));
}

} // namespace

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
    return everyPixel(std::move(image), QImage::Format_ARGB32_Premultiplied, premultipliedPixel);
}

QImage straightAlpha(QImage image)
{
    if (image.format() == QImage::Format_ARGB32)
        return image;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return image.convertToFormat(QImage::Format_ARGB32);
    return everyPixel(std::move(image), QImage::Format_ARGB32, straightPixel);
}

} // namespace glintmark::render
