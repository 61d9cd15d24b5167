#include "border_art_drawing.h"

#include "canvas.h"

#include "wmf_player.h"

#include <QHash>
#include <QPainter>
#include <cmath>

namespace glintmark::render {

using namespace glintmark::format;

namespace {

// Past this many tiles a side, the frame or the tile size is not believable.
constexpr double maxTilesPerSide = 10000;

} // namespace

QImage renderBorderArt(const BorderArt& border, QSizeF frameInches, QSize pixels)
{
    const double width = frameInches.width(), height = frameInches.height();
    double tile = border.tileInches;
    if (!(width > 0 && height > 0 && tile > 0) || pixels.isEmpty() || border.tiles.isEmpty())
        return {};
    // A border at least two tiles long each way; a narrow frame takes half-size tiles.
    if (width / tile < 2 || height / tile < 2)
        tile /= 2;
    if (width / tile < 2 || height / tile < 2 || width / tile > maxTilesPerSide || height / tile > maxTilesPerSide)
        return {};

    const double xScale = pixels.width() / width, yScale = pixels.height() / height;
    QHash<quint64, QImage> drawn; // each tile drawn once per size
    bool allDrawn = true;
    auto tileImage = [&](int index, QSize size) -> const QImage& {
        const quint64 key = (quint64(index) << 48) | (quint64(size.width()) << 24) | quint64(size.height());
        auto it = drawn.find(key);
        if (it == drawn.end()) {
            it = drawn.insert(key, renderWmf(border.tiles.at(index), size));
            allDrawn = allDrawn && !it->isNull();
        }
        return *it;
    };
    QImage image = clearCanvas(pixels); // the frame's inside, and what the tiles leave, show the page
    QPainter painter(&image);
    auto place = [&](int position, double x, double y, double w, double h) {
        const QRect target(QPoint(int(std::lround(x * xScale)), int(std::lround(y * yScale))),
                           QPoint(int(std::lround((x + w) * xScale)) - 1, int(std::lround((y + h) * yScale)) - 1));
        if (target.width() < 1 || target.height() < 1)
            return;
        const QImage& picture = tileImage(border.tileAt[size_t(position)], target.size());
        if (!picture.isNull())
            painter.drawImage(target.topLeft(), picture);
    };

    // Side tiles fill the space between the corners, evenly spaced; tiles a
    // little too long or short are stretched to fit exactly.
    for (int axis = 0; axis < 2; ++axis) {
        const double length = axis == 0 ? width : height;
        const int count = int(length / tile) - 2;
        if (count <= 0)
            continue;
        double along = tile;
        const double stretched = (length - 2 * tile) / count;
        if (std::abs(stretched - tile) < 2.0 / 72)
            along = stretched;
        double padding = (length - 2 * tile - count * along) / (count + 1);
        if (padding < 1e-4)
            padding = 0;
        for (int side = 0; side < 2; ++side) {
            // top, bottom; left, right
            const int position = axis == 0 ? (side == 0 ? 1 : 5) : (side == 0 ? 7 : 3);
            const double across = side == 0 ? 0 : (axis == 0 ? height : width) - tile;
            for (int i = 0; i < count; ++i) {
                const double at = tile + padding + i * (padding + along);
                if (axis == 0)
                    place(position, at, across, along, tile);
                else
                    place(position, across, at, tile, along);
            }
        }
    }
    place(0, 0, 0, tile, tile);
    place(2, width - tile, 0, tile, tile);
    place(4, width - tile, height - tile, tile, tile);
    place(6, 0, height - tile, tile, tile);
    painter.end();
    return allDrawn ? image : QImage();
}

} // namespace glintmark::render
