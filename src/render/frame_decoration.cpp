#include "frame_decoration.h"

#include "canvas.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace glintmark::render {

using namespace glintmark::format;
namespace {

enum Side { Left, Top, Right, Bottom };

// The strokes of a compound line, as spans across its width measured from
// its outer edge inwards (fractions of the width).
struct Span {
    double from, to;
};
QList<Span> strokesOf(int compound)
{
    switch (compound) {
    case 1: return {{0, 1.0 / 3}, {2.0 / 3, 1}};                     // double
    case 2: return {{0, 0.5}, {0.75, 1}};                            // thick outside, thin inside
    case 3: return {{0, 0.25}, {0.5, 1}};                            // thin outside, thick inside
    case 4: return {{0, 1.0 / 6}, {1.0 / 3, 2.0 / 3}, {5.0 / 6, 1}}; // triple
    default: return {{0, 1}};
    }
}

// The drawing format's dash styles as pen patterns (in line widths, as the
// format measures them).
void setDashes(QPen& pen, int dashing)
{
    switch (dashing) {
    case 0: pen.setStyle(Qt::SolidLine); return;
    case 1:
    case 6: pen.setDashPattern({4, 4}); break;
    case 2:
    case 5: pen.setDashPattern({1, 1}); break;
    case 3:
    case 8: pen.setDashPattern({4, 3, 1, 3}); break;
    case 4: pen.setDashPattern({4, 3, 1, 3, 1, 3}); break;
    case 7: pen.setDashPattern({8, 3}); break;
    case 9: pen.setDashPattern({8, 3, 1, 3}); break;
    case 10: pen.setDashPattern({8, 3, 1, 3, 1, 3}); break;
    default: pen.setStyle(Qt::SolidLine); return;
    }
    pen.setCapStyle(Qt::FlatCap);
}

// How far a side's line reaches outside the frame, in whole pixels.
int outsideReach(const std::optional<FrameLine>& line, double pixelsPerPoint)
{
    if (!line || line->inset)
        return 0;
    return int(std::ceil(line->widthPoints * pixelsPerPoint / 2 - 1e-9));
}

void drawSide(QPainter& painter, Side side, const FrameLine& line, const QRectF& frame, double pixelsPerPoint)
{
    const double most = 2.0 * std::max(frame.width(), frame.height());
    const double width = std::clamp(line.widthPoints * pixelsPerPoint, 1.0, std::max(1.0, most));
    // The line's outer edge: half its width outside the frame, or on the
    // frame's edge for an inset line.
    const double outer = line.inset ? 0 : width / 2;
    for (const Span& span : strokesOf(line.compound)) {
        const double strokeWidth = (span.to - span.from) * width;
        const double inward = (span.from + span.to) / 2 * width - outer; // the stroke's centre, inwards of the edge
        QPen pen(QColor::fromRgba(line.color), strokeWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        setDashes(pen, line.dashing);
        painter.setPen(pen);
        // Along the side, from corner to corner of this stroke's own rectangle.
        const QRectF path = frame.adjusted(inward, inward, -inward, -inward);
        switch (side) {
        case Left: painter.drawLine(path.topLeft(), path.bottomLeft()); break;
        case Top: painter.drawLine(path.topLeft(), path.topRight()); break;
        case Right: painter.drawLine(path.topRight(), path.bottomRight()); break;
        case Bottom: painter.drawLine(path.bottomLeft(), path.bottomRight()); break;
        }
    }
}

} // namespace

namespace {

// The picture and its lines onto `painter`, the frame at the origin.
void drawFramed(QPainter& painter, const QImage& picture, const PictureAppearance& look, double pixelsPerPoint)
{
    painter.drawImage(0, 0, picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (Side side : {Left, Top, Right, Bottom}) {
        if (const auto& line = look.lines[side])
            drawSide(painter, side, *line, QRectF(0, 0, picture.width(), picture.height()), pixelsPerPoint);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

QImage transparentCanvas(QSize size, const QImage& like)
{
    QImage canvas = clearCanvas(size);
    if (canvas.isNull())
        return canvas;
    canvas.setDotsPerMeterX(like.dotsPerMeterX());
    canvas.setDotsPerMeterY(like.dotsPerMeterY());
    return canvas;
}

} // namespace

QImage decorateFrame(const QImage& picture, QSizeF frameInches, const PictureAppearance& look)
{
    if (picture.isNull() || (!look.hasLine() && !look.shadow))
        return picture;
    const double pixelsPerPoint
        = frameInches.width() > 0 ? picture.width() / (frameInches.width() * 72.0) : 96.0 / 72.0;
    // The lines' outer halves lie outside the frame, in whole pixels so that
    // the picture is copied as it is.
    // A line or shadow reaches no further than the picture is large: a
    // document's widths and offsets beyond that are not believed (they would
    // only make the output enormous).
    const int most = std::max(picture.width(), picture.height());
    int reach[4];
    for (Side side : {Left, Top, Right, Bottom})
        reach[side] = std::min(most, outsideReach(look.lines[side], pixelsPerPoint));
    const QRect outline = QRect(0, 0, picture.width(), picture.height())
                              .adjusted(-reach[Left], -reach[Top], reach[Right], reach[Bottom]);
    // The shadow is what the frame draws, again, offset and in the shadow's
    // colour: a photo casts a rectangle, a cut-out picture its own outline.
    QPoint offset;
    if (look.shadow) {
        auto shift = [&](double points) {
            return int(std::clamp(std::round(points * pixelsPerPoint), double(-most), double(most)));
        };
        offset = QPoint(shift(look.shadow->offsetXPoints), shift(look.shadow->offsetYPoints));
    }
    const QRect bounds = look.shadow ? outline.united(outline.translated(offset)) : outline;
    QImage canvas = transparentCanvas(bounds.size(), picture);
    if (canvas.isNull())
        return {};
    QPainter painter(&canvas);
    painter.translate(-bounds.topLeft());
    if (!look.shadow || !picture.hasAlphaChannel()) {
        // One pass over the picture: the shadow a rectangle beneath it.
        if (look.shadow)
            painter.fillRect(outline.translated(offset), QColor::fromRgba(look.shadow->color));
        drawFramed(painter, picture, look, pixelsPerPoint);
        painter.end();
        return canvas;
    }
    QImage body = transparentCanvas(outline.size(), picture);
    if (body.isNull())
        return {};
    {
        QPainter onBody(&body);
        onBody.translate(-outline.topLeft());
        drawFramed(onBody, picture, look, pixelsPerPoint);
    }
    QImage shadow = body;
    {
        QPainter onShadow(&shadow);
        onShadow.setCompositionMode(QPainter::CompositionMode_SourceIn);
        onShadow.fillRect(shadow.rect(), QColor::fromRgba(look.shadow->color));
    }
    painter.drawImage(outline.topLeft() + offset, shadow);
    painter.drawImage(outline.topLeft(), body);
    painter.end();
    return canvas;
}

} // namespace glintmark::render
