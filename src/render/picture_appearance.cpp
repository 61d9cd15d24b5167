#include "picture_appearance.h"

#include "alpha_conversion.h"
#include "turned_picture.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace glintmark::render {

using namespace glintmark::format;

namespace {

constexpr double maxPadding = 10; // a frame this many times its picture, at most

int clampLevel(double value)
{
    return std::clamp(int(std::lround(value)), 0, 255);
}

// One table per stage keeps each pixel's work to look-ups.
struct LevelTable {
    quint8 level[256];
};

LevelTable brightnessContrastTable(double brightness, double contrast)
{
    LevelTable table;
    for (int v = 0; v < 256; ++v)
        table.level[v] = quint8(clampLevel(((v / 255.0 - 0.5) * contrast + 0.5 + brightness) * 255.0));
    return table;
}

// For each grey level, the colour a recolouring or greyscale gives it.
// Brightness and contrast come first, as the page shows it: a dark shape
// recoloured keeps the recolour colour itself however its brightness is
// set (a document's own thumbnail shows #5B9BD5 as (95,157,214) under
// brightness -0.2 and contrast 1.67; applied after, it was (56,128,191)).
struct GreyTable {
    QRgb colour[256];
};

GreyTable greyTable(const PictureAppearance& look, const LevelTable& levels)
{
    GreyTable table;
    const QRgb recolor = look.recolor.value_or(0);
    for (int stored = 0; stored < 256; ++stored) {
        const int grey = levels.level[stored];
        int r = grey, g = grey, b = grey;
        if (look.recolor) {
            // Black takes the colour, white stays white, greys lie between.
            const double share = grey / 255.0;
            r = clampLevel(qRed(recolor) + (255 - qRed(recolor)) * share);
            g = clampLevel(qGreen(recolor) + (255 - qGreen(recolor)) * share);
            b = clampLevel(qBlue(recolor) + (255 - qBlue(recolor)) * share);
        } else if (look.blackAndWhite) {
            r = g = b = grey >= 128 ? 255 : 0;
        }
        table.colour[stored] = qRgb(r, g, b);
    }
    return table;
}

bool changesColours(const PictureAppearance& look)
{
    return look.recolor || look.greyscale || look.blackAndWhite || look.brightness != 0 || look.contrast != 1
        || look.transparentColor;
}

// Each pixel's colour, one pass, in place: the transparent colour is matched
// against the picture's own colours, before they are changed.
void applyColours(QImage& image, const PictureAppearance& look)
{
    const LevelTable levels = brightnessContrastTable(look.brightness, look.contrast);
    const bool byGrey = look.recolor || look.greyscale || look.blackAndWhite;
    const GreyTable greys = greyTable(look, levels);
    const QRgb transparent = look.transparentColor.value_or(0) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (look.transparentColor && (pixel & RGB_MASK) == transparent) {
                line[x] = 0;
                continue;
            }
            const QRgb alpha = pixel & ~RGB_MASK;
            if (byGrey) {
                line[x] = (greys.colour[qGray(pixel)] & RGB_MASK) | alpha;
            } else {
                line[x] = alpha | (QRgb(levels.level[qRed(pixel)]) << 16) | (QRgb(levels.level[qGreen(pixel)]) << 8)
                    | levels.level[qBlue(pixel)];
            }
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
    const QImage source = straightAlpha(whole);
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
        // Opaque pixels are changed where they lie; transparency needs alpha.
        const bool keepsLayout = picture.format() == QImage::Format_ARGB32
            || (picture.format() == QImage::Format_RGB32 && !look.transparentColor);
        if (!keepsLayout)
            picture = straightAlpha(std::move(picture));
        applyColours(picture, look);
    }
    if (look.flipHorizontal || look.flipVertical)
        picture = picture.mirrored(look.flipHorizontal, look.flipVertical);
    const double degrees = std::fmod(look.rotationDegrees, 360.0);
    if (degrees != 0 && std::isfinite(degrees)) {
        // The turned picture in its bounding box, the corners left blank.
        picture = turnedPicture(picture, degrees);
    }
    return picture;
}

} // namespace glintmark::render
