#include "picture_list.h"

#include <algorithm>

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

// What the document says in words (a name, an alternative text): one
// column, quoted with C's escapes where it holds spaces, quotes or
// control characters; "-" when the document says nothing.
QString wordsColumn(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("-");
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20;
    });
    if (plain)
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            quoted += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            quoted += QStringLiteral("\\t");
        else if (c.unicode() < 0x20)
            quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// Where the picture came from: a file or the web, "+link" when the
// document only links to it.
QString fromColumn(const PictureOrigin& origin)
{
    if (origin.insertedName.isEmpty())
        return QStringLiteral("-");
    return (origin.insertedFromWeb ? QStringLiteral("web") : QStringLiteral("file"))
        + (origin.linked ? QStringLiteral("+link") : QString());
}

} // namespace

QString pictureListHeader()
{
    return QStringLiteral("page  num  kind             stored  width height  placed-w placed-h  x-ppi y-ppi  from  "
                          "inserted-name  alt-text  shape-name  document\n"
                          "--------------------------------------------------------------------------------------"
                          "----------------------------------------------------\n");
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
    if (!placement.outcome.leftOut.isEmpty())
        kind += QStringLiteral("+empty");                   // listed, but no file would be written: it draws nothing
    QString stored = orDash(origin.storedFormat.toLower()); // "border art" too is one word
    stored.replace(QLatin1Char(' '), QLatin1Char('-'));
    const auto points = [](double v) { return v > 0 ? QString::number(v, 'f', 1) : QStringLiteral("-"); };
    return QStringLiteral("%1 %2  %3 %4 %5 %6  %7 %8  %9 %10  %11  %12  %13  %14  %15\n")
        .arg(origin.scratchArea       ? QStringLiteral("scratch")
                 : placement.page > 0 ? QString::number(placement.page)
                                      : QStringLiteral("-"),
             4)
        .arg(placement.counter, 4)
        .arg(kind, -16)
        .arg(stored, -7)
        .arg(pixels.width() > 0 ? QString::number(pixels.width()) : QStringLiteral("-"), 5)
        .arg(pixels.height() > 0 ? QString::number(pixels.height()) : QStringLiteral("-"), 6)
        .arg(points(placed.width()), 9)
        .arg(points(placed.height()), 8)
        .arg(resolution(pixels.width(), placed.width()), 6)
        .arg(resolution(pixels.height(), placed.height()), 5)
        .arg(fromColumn(origin), -4)
        .arg(wordsColumn(origin.insertedName), wordsColumn(origin.altText), wordsColumn(origin.shapeName),
             shownDocument);
}

} // namespace glintmark::cli
