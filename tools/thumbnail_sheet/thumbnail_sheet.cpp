// glintmark-thumbnail-sheet DOCUMENT.pub SHEET.png
//
// Sets Publisher's own small drawing of a document's first page (the
// summary information thumbnail) beside the pictures this program gives for
// that page, each labelled with its frame's settings, so that a person can
// see whether flips, turns, recolouring, frame proportions, lines and
// shadows come out as Publisher drew them.
// Prints the same settings, one line per picture. A tool for developers; not
// installed with the program.

#include "document/document_reader.h"
#include "format/container/compound_file_reader.h"
#include "format/summary_thumbnail.h"
#include "render/picture_decoder.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

using namespace glintmark::document;
using namespace glintmark::format;
using namespace glintmark::render;

namespace {

constexpr int thumbnailHeight = 560;
// The step from one column to the next; the picture area itself is 8 pixels smaller, which leaves
// the gap.
constexpr int cellSide = 180;
constexpr int labelHeight = 44;
constexpr int columns = 4;

// Collects a phrase for each setting that differs from its neutral value and joins them with
// commas. The frame ratio is added whenever the frame has a size, so "as stored" appears only for
// a picture with neither.
QString settingsOf(const PictureData& picture)
{
    const PictureAppearance& look = picture.appearance;
    QStringList said;
    if (!picture.crop.isNull())
        said << QStringLiteral("crop %1 %2 %3 %4")
                    .arg(picture.crop.left(), 0, 'f', 2)
                    .arg(picture.crop.top(), 0, 'f', 2)
                    .arg(picture.crop.right(), 0, 'f', 2)
                    .arg(picture.crop.bottom(), 0, 'f', 2);
    // The mask drops the alpha byte, and the padding keeps six digits, so green prints as 00ff00.
    if (look.recolor)
        said << QStringLiteral("recolour #%1").arg(*look.recolor & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    if (look.transparentColor)
        said << QStringLiteral("transparent #%1").arg(*look.transparentColor & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    if (look.brightness != 0 || look.contrast != 1)
        said << QStringLiteral("brightness %1 contrast %2").arg(look.brightness).arg(look.contrast);
    if (look.greyscale)
        said << QStringLiteral("greyscale");
    if (look.blackAndWhite)
        said << QStringLiteral("black and white");
    if (look.flipHorizontal)
        said << QStringLiteral("flip H");
    if (look.flipVertical)
        said << QStringLiteral("flip V");
    if (look.rotationDegrees != 0)
        said << QStringLiteral("turn %1°").arg(look.rotationDegrees, 0, 'f', 2);
    // Both sides must be positive, which also keeps the division from meeting a zero height; a 3
    // by 2 inch frame gives 1.50:1.
    if (picture.frameInches.width() > 0 && picture.frameInches.height() > 0)
        said << QStringLiteral("frame %1:1").arg(picture.frameInches.width() / picture.frameInches.height(), 0, 'f', 2);
    static const char* const sides[] = {"left", "top", "right", "bottom"};
    // Four equal lines are reported once, without a side name. The first test is needed because
    // four absent lines also compare equal.
    const bool allRound = look.lines[0] && look.lines[0] == look.lines[1] && look.lines[0] == look.lines[2]
        && look.lines[0] == look.lines[3];
    for (int side = 0; side < 4; ++side) {
        const auto& line = look.lines[side];
        if (!line || (allRound && side > 0))
            continue;
        said << QStringLiteral("%1line %2 pt #%3%4%5")
                    .arg(allRound ? QString() : QLatin1String(sides[side]) + QLatin1Char(' '))
                    .arg(line->widthPoints, 0, 'f', 2)
                    .arg(line->color & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(line->dashing ? QStringLiteral(" dashed") : QString())
                    .arg(line->compound ? QStringLiteral(" compound") : QString());
    }
    // Alpha is turned into a whole percentage, rounded down: 128 * 100 / 255 gives 50.
    if (look.shadow)
        said << QStringLiteral("shadow %1,%2 pt #%3 at %4 %")
                    .arg(look.shadow->offsetXPoints, 0, 'f', 1)
                    .arg(look.shadow->offsetYPoints, 0, 'f', 1)
                    .arg(look.shadow->color & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(qAlpha(look.shadow->color) * 100 / 255);
    return said.isEmpty() ? QStringLiteral("as stored") : said.join(QStringLiteral(", "));
}

// Returns a null image when the file can't be opened, isn't a compound file, has no thumbnail or
// the thumbnail can't be decoded. The caller tests for that one case and still draws the sheet.
QImage thumbnailOf(const QString& path, const ReaderLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto compound = CompoundFileReader::open(bytes);
    if (!compound)
        return {};
    const auto thumbnail = summaryThumbnail(compound->stream(QStringLiteral("\005SummaryInformation")));
    if (!thumbnail)
        return {};
    auto image = decodePicture(*thumbnail, limits);
    return image ? image.value() : QImage();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, since Qt picks its platform there;
    // offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Counted after QGuiApplication has taken out the options Qt itself understands, so those
    // don't upset the check.
    if (argc != 3) {
        std::fprintf(stderr, "usage: glintmark-thumbnail-sheet DOCUMENT.pub SHEET.png\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const ReaderLimits limits;
    auto document = readDocument(path);
    if (!document) {
        std::fprintf(stderr, "%s\n", qPrintable(document.error().description));
        return 1;
    }
    struct Cell {
        QImage stored, shown;
        QString label;
    };
    QList<Cell> pictures;
    // A document with no pages still gets a sheet, holding at most the thumbnail.
    if (!document.value().pages.isEmpty()) {
        int number = 0;
        for (const ShapeModel& shape : document.value().pages.first().shapes) {
            // Counts shapes without a picture too, so the number in a label is the shape's place
            // on the page, not the picture's place on the sheet.
            ++number;
            if (!shape.picture)
                continue;
            const QString label = QStringLiteral("shape %1: %2").arg(number).arg(settingsOf(*shape.picture));
            std::printf("%s\n", qPrintable(label));
            // Decoding a copy with appearance and crop reset gives the picture as stored, while
            // the untouched original gives it with its settings applied.
            PictureData plain = *shape.picture;
            plain.appearance = {};
            plain.crop = {};
            auto stored = decodePicture(plain, limits);
            auto shown = decodePicture(*shape.picture, limits);
            // A failed decode becomes a null image, and the cell is kept so that its label still
            // shows on the sheet.
            pictures.append({stored ? stored.value() : QImage(), shown ? shown.value() : QImage(), label});
        }
    }

    QImage thumbnail = thumbnailOf(path, limits);
    if (thumbnail.isNull())
        std::printf("no thumbnail in %s\n", argv[1]);
    else
        thumbnail = thumbnail.scaledToHeight(thumbnailHeight, Qt::SmoothTransformation);
    // Rounds up, so five pictures take (5 + 3) / 4 = 2 rows and none take 0.
    const int rows = int((pictures.size() + columns - 1) / columns);
    // Keeps a column at least 200 pixels wide when the thumbnail is missing or narrow, plus 8
    // pixels on each side.
    const int left = std::max(thumbnail.width(), 200) + 16;
    // The taller of the thumbnail and the grid sets the height: three rows need 3 * 224 = 672,
    // more than 560, so the sheet is 688 high.
    QImage sheet(left + columns * cellSide, std::max(thumbnailHeight, rows * (cellSide + labelHeight)) + 16,
                 QImage::Format_RGB32);
    sheet.fill(QColor(0xd0, 0xd0, 0xd0));
    QPainter painter(&sheet);
    painter.drawImage(8, 8, thumbnail);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // Fills row by row: picture 5 falls in column 1 of row 1, at left + 180 across and 8 + 224
        // = 232 down.
        const QRect cell(left + int(i % columns) * cellSide, 8 + int(i / columns) * (cellSide + labelHeight),
                         cellSide - 8, cellSide - 8);
        // The stored picture small in the corner, the picture as shown over the rest.
        const Cell& c = pictures.at(i);
        // A third of the 172-pixel cell is 57 pixels. The shown picture moves right by half of
        // that, 28, and the stored one is drawn later so that it lies on top.
        const QSize small = cell.size() / 3;
        if (!c.shown.isNull())
            painter.drawImage(cell.topLeft() + QPoint(small.width() / 2, 0),
                              c.shown.scaled(cell.size() - QSize(small.width() / 2, 0), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation));
        if (!c.stored.isNull()) {
            // The white backing hides the shown picture behind any transparent or unfilled part of
            // the stored one.
            painter.fillRect(QRect(cell.topLeft(), small), Qt::white);
            painter.drawImage(cell.topLeft(), c.stored.scaled(small, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            painter.setPen(Qt::darkGray);
            painter.drawRect(QRect(cell.topLeft(), small));
            // The label below uses the same pen, so black is put back after the grey border.
            painter.setPen(Qt::black);
        }
        painter.drawText(QRect(cell.left(), cell.bottom() + 2, cell.width(), labelHeight - 4), Qt::TextWordWrap,
                         c.label);
    }
    // Painting has to finish before the image is saved.
    painter.end();
    // Qt chooses the image format from the file name's ending. An unwritable sheet gives exit code
    // 1, as an unreadable document does, while a missing thumbnail or undecoded picture still ends
    // with 0.
    if (!sheet.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
