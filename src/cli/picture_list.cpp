#include "picture_list.h"

namespace glintmark::cli {

namespace {

constexpr double pointsPerInch = 72;

// A column's text, or "-" when the document does not tell it.
QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Pixels per inch along one side, as placed on the page.
QString resolution(int pixels, double placedPoints)
{
    if (pixels <= 0 || placedPoints <= 0)
        return QStringLiteral("-");
    return QString::number(qRound(pixels * pointsPerInch / placedPoints));
}

} // namespace

QString pictureListHeader()
{
    return QStringLiteral("page  num  kind             stored  width height  placed-w placed-h  x-ppi y-ppi  document\n"
                          "--------------------------------------------------------------------------------------"
                          "------\n");
}

QString pictureListLine(const PicturePlacement& placement, const QString& shownDocument)
{
    const PictureOrigin& origin = placement.outcome.origin;
    const QSize pixels = placement.outcome.pixels;
    const QRectF placed = origin.pagePoints;
    // Kinds are words of their own in a column: "picture frame" reads
    // "picture-frame".
    QString kind = orDash(origin.role);
    kind.replace(QLatin1Char(' '), QLatin1Char('-'));
    const auto points = [](double v) { return v > 0 ? QString::number(v, 'f', 1) : QStringLiteral("-"); };
    return QStringLiteral("%1 %2  %3 %4 %5 %6  %7 %8  %9 %10  %11\n")
        .arg(placement.page > 0 ? QString::number(placement.page) : QStringLiteral("-"), 4)
        .arg(placement.counter, 4)
        .arg(kind, -16)
        .arg(orDash(origin.storedFormat.toLower()), -7)
        .arg(pixels.width() > 0 ? QString::number(pixels.width()) : QStringLiteral("-"), 5)
        .arg(pixels.height() > 0 ? QString::number(pixels.height()) : QStringLiteral("-"), 6)
        .arg(points(placed.width()), 9)
        .arg(points(placed.height()), 8)
        .arg(resolution(pixels.width(), placed.width()), 6)
        .arg(resolution(pixels.height(), placed.height()), 5)
        .arg(shownDocument);
}

} // namespace glintmark::cli
