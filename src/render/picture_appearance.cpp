#include "picture_appearance.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace glintmark::reader {

namespace {

constexpr double maxPadding = 10; // a frame this many times its picture, at most

int clampLevel(double value)
{
    return std::clamp(int(std::lround(value)), 0, 255);
}

// The grey level a pixel is seen at (ITU-R 601 weights, as Qt's qGray).
int greyOf(QRgb pixel)
{
    return qGray(pixel);
}

// One table per channel stage keeps each pixel's work to look-ups.
struct LevelTable {
    int level[256];
};

LevelTable brightnessContrastTable(double brightness, double contrast)
{
    LevelTable table;
    for (int v = 0; v < 256; ++v)
        table.level[v] = clampLevel(((v / 255.0 - 0.5) * contrast + 0.5 + brightness) * 255.0);
    return table;
}

bool changesColours(const PictureAppearance& look)
{
    return look.recolor || look.greyscale || look.blackAndWhite || look.brightness != 0 || look.contrast != 1
        || look.transparentColor;
}

// Each pixel's colour, one pass: the transparent colour is matched against
// the picture's own colours, before they are changed.
void applyColours(QImage& image, const PictureAppearance& look)
{
    const LevelTable levels = brightnessContrastTable(look.brightness, look.contrast);
    const QRgb recolor = look.recolor.value_or(0);
    const QRgb transparent = look.transparentColor.value_or(0) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (look.transparentColor && (pixel & RGB_MASK) == transparent) {
                line[x] = 0;
                continue;
            }
            int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            if (look.recolor) {
                // Black takes the colour, white stays white, greys lie between.
                const double grey = greyOf(pixel) / 255.0;
                r = clampLevel(qRed(recolor) + (255 - qRed(recolor)) * grey);
                g = clampLevel(qGreen(recolor) + (255 - qGreen(recolor)) * grey);
                b = clampLevel(qBlue(recolor) + (255 - qBlue(recolor)) * grey);
            } else if (look.greyscale || look.blackAndWhite) {
                const int grey = qGray(r, g, b);
                r = g = b = look.blackAndWhite ? (grey >= 128 ? 255 : 0) : grey;
            }
            line[x] = qRgba(levels.level[r], levels.level[g], levels.level[b], alpha);
        }
    }
}

} // namespace

bool usableCrop(const QMarginsF& c)
{
    const double sides[4] = {c.left(), c.top(), c.right(), c.bottom()};
    for (double side : sides)
        if (!std::isfinite(side) || side < -maxPadding || side >= 1)
            return false;
    return c.left() + c.right() < 0.99 && c.top() + c.bottom() < 0.99;
}

QImage cropPicture(const QImage& whole, const QMarginsF& c)
{
    const double visibleWidth = 1 - c.left() - c.right(), visibleHeight = 1 - c.top() - c.bottom();
    const QRect keep(int(std::lround(whole.width() * c.left())), int(std::lround(whole.height() * c.top())),
                     std::max(1, int(std::lround(whole.width() * visibleWidth))),
                     std::max(1, int(std::lround(whole.height() * visibleHeight))));
    if (whole.rect().contains(keep))
        return whole.copy(keep);
    // The frame reaches past the picture: blank (transparent) space there.
    QImage framed(keep.size(), QImage::Format_ARGB32);
    if (framed.isNull())
        return framed;
    framed.fill(Qt::transparent);
    const QImage source = whole.convertToFormat(QImage::Format_ARGB32);
    const QRect inside = keep.intersected(whole.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(source.constScanLine(y)) + inside.left(), inside.width(),
                    reinterpret_cast<QRgb*>(framed.scanLine(y - keep.top())) + (inside.left() - keep.left()));
    return framed;
}

QImage applyAppearance(QImage picture, const PictureAppearance& look)
{
    if (!look.changesPixels() || picture.isNull())
        return picture;
    if (changesColours(look)) {
        picture.convertTo(QImage::Format_ARGB32);
        applyColours(picture, look);
    }
    if (look.flipHorizontal || look.flipVertical)
        picture = picture.mirrored(look.flipHorizontal, look.flipVertical);
    const double degrees = std::fmod(look.rotationDegrees, 360.0);
    if (degrees != 0 && std::isfinite(degrees)) {
        // The turned picture in its bounding box, the corners left blank.
        if (!picture.hasAlphaChannel())
            picture.convertTo(QImage::Format_ARGB32);
        picture = picture.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    }
    return picture;
}

} // namespace glintmark::reader
