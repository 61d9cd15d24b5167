// A frame's settings for its picture, from the drawing records to the file
// written: what the reader finds in a written document, what comes out of a
// whole run, and what Publisher's own documents show.
#include "document/document_reader.h"
#include "format/container/compound_file_reader.h"
#include "format/summary_thumbnail.h"
#include "publisher_document.h"
#include "render/frame_decoration.h"
#include "render/picture_decoder.h"
#include "support/engine_run.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::format;
using namespace glintmark::document;
using namespace glintmark::render;
using namespace glintmark::pubwriter;

namespace {

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Red top left, blue bottom left, green on the right.
PictureDescription quadrantPicture()
{
    return {PictureFormat::Png, png(glintmark::testing::quadrantImage(40, 30, qRgb(0, 200, 0)))};
}

// A scheme whose entry 7 is gold.
const QList<quint32> scheme{0x000000, 0x2222CC, 0x22CC22, 0xCC2222, 0x888888, 0x444444, 0xCCCCCC, 0x00B8FF};
constexpr quint32 gold = 0xFFFFB800;

ShapeDescription pictureWith(const std::function<void(ShapeDescription&)>& set)
{
    ShapeDescription shape = ShapeDescription::pictureAt(quadrantPicture(), QRectF(1, 1, 2, 1.5));
    set(shape);
    return shape;
}

QList<ShapeDescription> settingsShapes()
{
    return {
        pictureWith([](ShapeDescription&) {}),
        pictureWith([](ShapeDescription& s) { s.flipHorizontal = true; }),
        pictureWith([](ShapeDescription& s) { s.flipVertical = true; }),
        pictureWith([](ShapeDescription& s) { s.rotationDegrees = 60; }),
        pictureWith([](ShapeDescription& s) { s.recolor = 0x08000007; }),
        pictureWith([](ShapeDescription& s) { s.recolor = 0x000080FF; }),
        pictureWith([](ShapeDescription& s) { s.transparentColor = 0x0000FF; }),
        pictureWith([](ShapeDescription& s) {
            s.brightness = 0.25;
            s.contrast = 1.5;
        }),
        pictureWith([](ShapeDescription& s) {
            s.cropLeft = -0.5;
            s.cropBottom = 0.5;
        }),
        [] {
            ShapeDescription fill = ShapeDescription::filledWith(quadrantPicture(), QRectF(1, 4, 1, 1.5));
            fill.cropRight = 0.5;
            return fill;
        }(),
    };
}

QString writeDocument(const QString& folder, const DocumentDescription& description)
{
    return writePublisherDocumentTo(folder + QStringLiteral("/settings.pub"), description);
}

QString fidelityDocument(const QString& name)
{
    const QString corpus = glintmark::testing::corpusFolder();
    return corpus.isEmpty() ? QString() : corpus + QStringLiteral("/fidelity/") + name;
}

// The pictures of one page as the built-in reader draws them.
QList<QImage> pagePictures(const QString& path, int page)
{
    QList<QImage> pictures;
    auto document = readDocument(path);
    if (!document || document.value().pages.size() < page)
        return pictures;
    for (const ShapeModel& shape : document.value().pages.at(page - 1).shapes)
        if (shape.picture) {
            auto image = decodePicture(*shape.picture, {});
            pictures.append(image ? image.value() : QImage());
        }
    return pictures;
}

QImage storedPicture(const QString& path, int page, int picture)
{
    auto document = readDocument(path);
    int seen = 0;
    for (const ShapeModel& shape : document.value().pages.at(page - 1).shapes)
        if (shape.picture && ++seen == picture) {
            PictureData plain = *shape.picture;
            plain.appearance = {};
            plain.crop = {};
            auto image = decodePicture(plain, {});
            return image ? image.value() : QImage();
        }
    return {};
}

} // namespace

class TestPictureSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readerGivesEachSetting()
    {
        QTemporaryDir folder;
        DocumentDescription description;
        description.pages = {PageDescription(settingsShapes())};
        description.colourScheme = scheme;
        const auto read = readDocument(writeDocument(folder.path(), description));
        QVERIFY2(read, qPrintable(read.isOk() ? QString() : read.error().description));
        const QList<ShapeModel>& shapes = read.value().pages.first().shapes;
        QCOMPARE(shapes.size(), 10);
        auto look = [&](int i) { return shapes.at(i).picture->appearance; };
        QCOMPARE(look(0), PictureAppearance());
        QVERIFY(look(1).flipHorizontal && !look(1).flipVertical);
        QVERIFY(look(2).flipVertical && !look(2).flipHorizontal);
        QCOMPARE(look(3).rotationDegrees, 60.0);
        // Turned past 45°, the anchor is kept turned: the picture's own frame is as written.
        QCOMPARE(shapes.at(3).picture->frameInches, QSizeF(2, 1.5));
        QCOMPARE(look(4).recolor, std::optional<quint32>(gold));
        QCOMPARE(look(5).recolor, std::optional<quint32>(0xFFFF8000));
        QCOMPARE(look(6).transparentColor, std::optional<quint32>(0xFFFF0000));
        QCOMPARE(look(7).brightness, 0.25);
        QCOMPARE(look(7).contrast, 1.5);
        QCOMPARE(shapes.at(8).picture->crop, QMarginsF(-0.5, 0, 0, 0.5));
        QCOMPARE(shapes.at(9).picture->crop, QMarginsF(0, 0, 0.5, 0)); // a picture fill's crop
    }

    // Through the reader process and the writer, as a user's run goes.
    void picturesComeOutAsShown()
    {
        QTemporaryDir folder;
        DocumentDescription description;
        description.pages = {PageDescription(settingsShapes())};
        description.colourScheme = scheme;
        const QString path = writeDocument(folder.path(), description);
        const QString out = folder.path() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        const auto result = glintmark::testing::runDocument(path, out, /*jpeg=*/false);
        QVERIFY(result.reports.isEmpty());
        QCOMPARE(result.written.size(), 10);
        auto picture = [&](int n) { return QImage(out + QStringLiteral("/settings-%1.bmp").arg(n)); };
        const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 200, 0), white = qRgb(255, 255, 255);
        QCOMPARE(picture(1).pixel(2, 2), red);
        QCOMPARE(picture(2).pixel(2, 2), green);                      // flipped left to right
        QCOMPARE(picture(3).pixel(2, 2), qRgb(0, 0, 255));            // flipped top to bottom
        QVERIFY(picture(4).width() > 40 && picture(4).height() > 30); // turned: its bounding box
        QCOMPARE(picture(4).pixel(0, 0), white);                      // the corners white
        // Recoloured to the scheme's gold: red's grey level, from gold (black) to white.
        const double grey = qGray(255, 0, 0) / 255.0;
        const QRgb recoloured = picture(5).pixel(2, 2);
        QCOMPARE(qRed(recoloured), 255);
        QVERIFY(std::abs(qGreen(recoloured) - (0xB8 + (255 - 0xB8) * grey)) < 2);
        QVERIFY(std::abs(qBlue(recoloured) - 255 * grey) < 2);
        QCOMPARE(picture(7).pixel(2, 2), white); // the transparent red laid on white
        QCOMPARE(picture(7).pixel(38, 2), green);
        // Padded on the left, cropped below (60 × 15), then at its frame's
        // proportions (2 × 1.5 inches), as the page stretches what the crop left.
        QCOMPARE(picture(9).size(), QSize(60, 45));
        QCOMPARE(picture(9).pixel(2, 2), white);
        QCOMPARE(picture(10).size(), QSize(20, 30)); // the fill's right half cropped away
    }

    // A frame's line and shadow, written, read back and drawn round the
    // picture (40 × 30 pixels in a 2 × 1.5 inch frame: 0.28 pixels a point).
    void linesAndShadowsGoRoundThePicture()
    {
        constexpr quint32 magenta = 0x00FF00FF; // as the document keeps it: 0x00BBGGRR
        auto lined = [](LineDescription line) { return pictureWith([line](ShapeDescription& s) { s.line = line; }); };
        LineDescription wide{magenta, 18}; // 5 pixels: 3 outside the frame, rounded up
        LineDescription inset = wide;
        inset.inset = true;
        LineDescription styled{0x08000007, 3.6, 1, 1}; // the scheme's gold, dashed, double
        QList<ShapeDescription> shapes{
            lined(wide),
            lined(inset),
            pictureWith([&](ShapeDescription& s) { s.sideLines[1] = s.sideLines[3] = wide; }), // top and bottom
            pictureWith([](ShapeDescription& s) {
                s.shadow = ShadowDescription{0x000000, 0.5, 7.2, 10.8};
            }),
            lined(styled),
            pictureWith([&](ShapeDescription& s) {
                s.line = wide;
                s.rotationDegrees = 90;
            }),
        };
        QTemporaryDir folder;
        DocumentDescription description;
        description.pages = {PageDescription(shapes)};
        description.colourScheme = scheme;
        const QString path = writeDocument(folder.path(), description);

        // What the reader finds.
        auto document = readDocument(path);
        QVERIFY(document);
        auto look = [&](int n) { return document.value().pages.at(0).shapes.at(n).picture->appearance; };
        for (int side = 0; side < 4; ++side) {
            QVERIFY(look(0).lines[side]);
            QCOMPARE(look(0).lines[side]->color, 0xFFFF00FFu);
            QCOMPARE(look(0).lines[side]->widthPoints, 18.0);
            QVERIFY(look(1).lines[side]->inset);
            QCOMPARE(look(2).lines[side].has_value(), side == 1 || side == 3);
        }
        QVERIFY(!look(0).shadow && !look(3).hasLine());
        QCOMPARE(look(3).shadow->color, 0x80000000u); // black at half opacity
        QCOMPARE(look(3).shadow->offsetXPoints, 7.2);
        QCOMPARE(look(4).lines[0]->color, gold);
        QCOMPARE(look(4).lines[0]->dashing, 1);
        QCOMPARE(look(4).lines[0]->compound, 1);

        // Drawn: the output grows by what lies outside the frame.
        const QList<QImage> drawn = pagePictures(path, 1);
        QCOMPARE(drawn.size(), 6);
        QCOMPARE(drawn.at(0).size(), QSize(46, 36));
        QCOMPARE(drawn.at(0).pixel(1, 18), qRgb(255, 0, 255));          // the line (2.5 pixels outside the edge)
        QVERIFY(std::abs(qAlpha(drawn.at(0).pixel(0, 18)) - 128) <= 1); // its outer half pixel
        QCOMPARE(drawn.at(0).pixel(10, 10), qRgb(255, 0, 0));           // the picture inside, untouched
        QCOMPARE(drawn.at(1).size(), QSize(40, 30));                    // inset: within the frame
        QCOMPARE(drawn.at(1).pixel(0, 15), qRgb(255, 0, 255));
        QCOMPARE(drawn.at(2).size(), QSize(40, 36)); // top and bottom only
        QCOMPARE(drawn.at(2).pixel(20, 1), qRgb(255, 0, 255));
        QCOMPARE(drawn.at(3).size(), QSize(42, 33));      // the shadow 2 right, 3 down
        QCOMPARE(qAlpha(drawn.at(3).pixel(41, 0)), 0);    // nothing drawn there
        QCOMPARE(qAlpha(drawn.at(3).pixel(41, 32)), 128); // the shadow, half opaque
        QCOMPARE(drawn.at(5).size(), QSize(36, 46));      // the line turns with the picture

        // Through a run: white where the line and shadow leave nothing (BMP).
        const QString out = folder.path() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        const auto result = glintmark::testing::runDocument(path, out, /*jpeg=*/false);
        QVERIFY(result.reports.isEmpty());
        const QImage shadowed(out + QStringLiteral("/settings-4.bmp"));
        QCOMPARE(shadowed.pixel(41, 0), qRgb(255, 255, 255));
        QVERIFY(std::abs(qRed(shadowed.pixel(41, 32)) - 127) <= 1); // half black on white

        // Widths and offsets past all reason grow the picture no more than its own size.
        PictureAppearance absurd;
        absurd.shadow = FrameShadow{0xFF000000, 1e7, -1e7};
        for (auto& side : absurd.lines)
            side = FrameLine{0xFF000000, 1e7};
        const QImage bounded = decorateFrame(QImage(40, 30, QImage::Format_RGB32), QSizeF(2, 1.5), absurd);
        QVERIFY(!bounded.isNull());
        QVERIFY(bounded.width() <= 40 * 4 && bounded.height() <= 40 * 4);
    }

    // A group's own flip and turn are its members': the picture shows
    // flipped or turned, and sits where the group puts it.
    void groupsPassTheirTurnAndFlipToTheirMembers()
    {
        // The picture in the group's left half; a plain shape fills its right half.
        auto group = [](const std::function<void(ShapeDescription&)>& set) {
            ShapeDescription g
                = ShapeDescription::groupOf({ShapeDescription::pictureAt(quadrantPicture(), QRectF(1, 1, 2, 1.5)),
                                             ShapeDescription::plainAt(QRectF(3, 1, 2, 1.5))});
            set(g);
            return g;
        };
        QTemporaryDir folder;
        DocumentDescription description;
        description.pages = {PageDescription({
            group([](ShapeDescription&) {}),
            group([](ShapeDescription& g) { g.flipHorizontal = true; }),
            group([](ShapeDescription& g) { g.rotationDegrees = 90; }),
            group([](ShapeDescription& g) {
                g.flipVertical = true;
                g.children[0].rotationDegrees = 30;
            }),
        })};
        const QString path = writeDocument(folder.path(), description);
        auto document = readDocument(path);
        QVERIFY(document);
        QList<PictureData> pictures;
        for (const ShapeModel& shape : document.value().pages.at(0).shapes)
            if (shape.picture && shape.picture->role == PictureRole::Frame)
                pictures.append(*shape.picture);
        QCOMPARE(pictures.size(), 4);
        auto near
            = [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3; };

        QVERIFY(!pictures[0].appearance.changesPixels());
        QVERIFY(near(pictures[0].pageInches.center(), QPointF(2, 1.75)));
        // Flipped left to right: the picture mirrored, now in the right half.
        QVERIFY(pictures[1].appearance.flipHorizontal);
        QVERIFY(near(pictures[1].pageInches.center(), QPointF(4, 1.75)));
        const QImage flipped = decodePicture(pictures[1], {}).value();
        QCOMPARE(flipped.pixel(2, 2), qRgb(0, 200, 0));
        // Turned a quarter about the group's centre (3, 1.75): above it.
        QCOMPARE(pictures[2].appearance.rotationDegrees, 90.0);
        QVERIFY(near(pictures[2].pageInches.center(), QPointF(3, 0.75)));
        QCOMPARE(decodePicture(pictures[2], {}).value().size(), QSize(30, 40));
        // A member turned 30° in a group flipped top to bottom shows turned
        // the other way, and flipped.
        QCOMPARE(pictures[3].appearance.rotationDegrees, -30.0);
        QVERIFY(pictures[3].appearance.flipVertical && !pictures[3].appearance.flipHorizontal);
    }

    void publisherThumbnailIsFound()
    {
        const QString path = fidelityDocument(QStringLiteral("easter-egg-hunt-flyer.pub"));
        if (path.isEmpty())
            QSKIP("The shared Publisher corpus is not here (GLINTMARK_CORPUS)");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto compound = CompoundFileReader::open(bytes);
        QVERIFY(compound);
        const auto thumbnail = summaryThumbnail(compound->stream(QStringLiteral("\005SummaryInformation")));
        QVERIFY(thumbnail);
        QCOMPARE(thumbnail->kind, PictureKind::Wmf);
        const auto image = decodePicture(*thumbnail, {});
        QVERIFY(image);
        // A letter page, upright.
        QVERIFY(image.value().height() > image.value().width());
        QVERIFY(!summaryThumbnail(QByteArray(64, '\0')));
        QVERIFY(!summaryThumbnail(bytes.left(100)));
    }

    // Publisher's own documents, checked against what their thumbnails show.
    void publisherDocumentsAsShown()
    {
        const QString easter = fidelityDocument(QStringLiteral("easter-egg-hunt-flyer.pub"));
        if (easter.isEmpty())
            QSKIP("The shared Publisher corpus is not here (GLINTMARK_CORPUS)");
        // The bunny (third picture) is flipped: the stored picture mirrored.
        const QImage bunny = pagePictures(easter, 1).at(2);
        QCOMPARE(bunny, storedPicture(easter, 1, 3).mirrored(true, false));
        // The copies behind it are recoloured to the scheme's white.
        const QImage copy = pagePictures(easter, 1).at(0);
        QVERIFY(copy.pixel(copy.width() / 2, copy.height() / 2) == qRgb(255, 255, 255));

        const QString halloween = fidelityDocument(QStringLiteral("halloween-flyer.pub"));
        const QList<QImage> night = pagePictures(halloween, 1);
        QCOMPARE(night.size(), 5);
        // The house's yellow windows are see-through.
        const QImage house = night.at(0);
        QVERIFY(!house.isNull());
        auto countYellow = [](const QImage& image) {
            int n = 0;
            const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < rgb.height(); ++y)
                for (int x = 0; x < rgb.width(); ++x)
                    n += qAlpha(rgb.pixel(x, y)) == 255 && (rgb.pixel(x, y) & 0xFFFFFF) == 0xFFD300;
            return n;
        };
        QVERIFY(countYellow(storedPicture(halloween, 1, 1)) > 100);
        QCOMPARE(countYellow(house), 0);
        // The turned bat is larger than its unturned twin (same picture).
        const QImage bat = night.at(4), twin = night.at(3);
        QVERIFY(bat.width() * bat.height() > twin.width() * twin.height());
        QVERIFY(bat != twin);

        const QString christmas = fidelityDocument(QStringLiteral("christmas.pub"));
        const QList<QImage> snow = pagePictures(christmas, 1);
        const QImage flake = snow.at(6), storedFlake = storedPicture(christmas, 1, 7);
        QCOMPARE(flake.size(), storedFlake.size());
        QVERIFY(flake != storedFlake);
    }
};

QTEST_MAIN(TestPictureSettings)
#include "test_picture_settings.moc"
