// A frame's settings change its picture as the page shows it: recolour,
// brightness and contrast, a transparent colour, flips, rotation, and crops
// that reach past the picture.
#include "render/picture_appearance.h"
#include "support/fakes.h"

#include <QtTest>

using namespace glintmark::render;

namespace {

// Red top left, blue bottom left, green on the right, 40 × 30.
QImage quadrants()
{
    // Unequal sides let a quarter turn show in the size alone.
    return glintmark::testing::quadrantImage(40, 30, qRgb(0, 200, 0));
}

// Black, dark grey, light grey and white bands, left to right.
QImage greyBands()
{
    // One pixel to a band, so a test can compare band x with entry x of its expected list.
    QImage image(4, 1, QImage::Format_RGB32);
    const int levels[4] = {0, 64, 192, 255};
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, qRgb(levels[x], levels[x], levels[x]));
    return image;
}

// Compares channel by channel, alpha included, so a transparent pixel does not match an opaque one
// of the same colour. The default of 3 allows for rounding.
bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

// Tests of shape and position use the coloured quadrants, and those of colour settings use the
// grey bands, where the result for each level can be worked out by hand.
class TestPictureAppearance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingSetLeavesThePictureAlone()
    {
        const QImage picture = quadrants();
        // Equal cache keys mean that the image data is the very same, so with nothing set no copy
        // is made and no pixel is touched.
        QCOMPARE(applyAppearance(picture, {}).cacheKey(), picture.cacheKey());
    }

    // Where the quadrants' corners land.
    void turnsAndFlips_data()
    {
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<bool>("flipV");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("red");  // where the red corner is
        QTest::addColumn<QPoint>("blue"); // where the blue corner is
        QTest::newRow("flip horizontal") << true << false << 0.0 << QSize(40, 30) << QPoint(38, 2) << QPoint(38, 27);
        QTest::newRow("flip vertical") << false << true << 0.0 << QSize(40, 30) << QPoint(2, 27) << QPoint(2, 2);
        QTest::newRow("half turn") << false << false << 180.0 << QSize(40, 30) << QPoint(37, 27) << QPoint(37, 2);
        // A point (x, y) goes to (29 - y, x): red at (2, 2) lands on (27, 2) and blue at (2, 27)
        // on (2, 2).
        QTest::newRow("quarter turn clockwise")
            << false << false << 90.0 << QSize(30, 40) << QPoint(27, 2) << QPoint(2, 2);
        QTest::newRow("quarter turn back")
            << false << false << -90.0 << QSize(30, 40) << QPoint(2, 37) << QPoint(27, 37);
        // Flipped first, then turned: red goes right, then down.
        QTest::newRow("flip then turn") << true << false << 90.0 << QSize(30, 40) << QPoint(27, 37) << QPoint(2, 37);
    }
    void turnsAndFlips()
    {
        QFETCH(bool, flipH);
        QFETCH(bool, flipV);
        QFETCH(double, degrees);
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QFETCH(QPoint, blue);
        PictureAppearance look;
        look.flipHorizontal = flipH;
        look.flipVertical = flipV;
        look.rotationDegrees = degrees;
        const QImage shown = applyAppearance(quadrants(), look);
        QCOMPARE(shown.size(), size);
        // The points lie near the corners but inside their quadrants, and a tolerance of 40 still
        // tells red, green and blue apart.
        QVERIFY(near(shown.pixel(red), qRgb(255, 0, 0), 40));
        QVERIFY(near(shown.pixel(blue), qRgb(0, 0, 255), 40));
    }

    void aTurnNotByQuartersFillsItsBoundingBox()
    {
        PictureAppearance look;
        // The width is 40 cos + 30 sin = 45.9 and the height 40 sin + 30 cos = 49.6. The ranges
        // below leave room for rounding outwards.
        look.rotationDegrees = 60.16;
        const QImage shown = applyAppearance(quadrants(), look);
        // 40 × 30 turned by 60°: about 46 × 50, the corners blank.
        QVERIFY2(shown.width() >= 45 && shown.width() <= 48, qPrintable(QString::number(shown.width())));
        QVERIFY2(shown.height() >= 49 && shown.height() <= 52, qPrintable(QString::number(shown.height())));
        QVERIFY(shown.hasAlphaChannel());
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(shown.pixel(shown.width() - 1, shown.height() - 1)), 0);
        // The blank corners must not come from the whole picture turning transparent, so the
        // middle is checked as well.
        QCOMPARE(qAlpha(shown.pixel(shown.width() / 2, shown.height() / 2)), 255);
    }

    // Grey bands (black, 64, 192, white) through each colour setting.
    void colours_data()
    {
        QTest::addColumn<PictureAppearance>("look");
        QTest::addColumn<QList<QRgb>>("expected");
        PictureAppearance recolor;
        // A level moves each channel from the colour towards white. For the band at 64, green is
        // 128 + 127 × 64 / 255 = 160 and blue is 64.
        recolor.recolor = qRgb(255, 128, 0);
        QTest::newRow("recolour: black takes the colour, white stays")
            << recolor << QList<QRgb>{qRgb(255, 128, 0), qRgb(255, 160, 64), qRgb(255, 224, 192), qRgb(255, 255, 255)};
        PictureAppearance brighter;
        // Half of the full range, about 128, is added to each level: 64 becomes 191, and 192 would
        // pass 255 and is held there.
        brighter.brightness = 0.5;
        QTest::newRow("brighter") << brighter
                                  << QList<QRgb>{qRgb(128, 128, 128), qRgb(191, 191, 191), qRgb(255, 255, 255),
                                                 qRgb(255, 255, 255)};
        PictureAppearance contrast;
        // Distances from the middle are doubled: 64 is 64 below 128 and falls to 0, while 192
        // rises to the top and is held at 255.
        contrast.contrast = 2;
        QTest::newRow("more contrast") << contrast
                                       << QList<QRgb>{qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255),
                                                      qRgb(255, 255, 255)};
        PictureAppearance flat;
        flat.contrast = 0;
        QTest::newRow("no contrast") << flat
                                     << QList<QRgb>{qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(128, 128, 128),
                                                    qRgb(128, 128, 128)};
        PictureAppearance twoTone;
        twoTone.blackAndWhite = true;
        QTest::newRow("black and white") << twoTone
                                         << QList<QRgb>{qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255),
                                                        qRgb(255, 255, 255)};
        PictureAppearance seeThrough;
        // The band must match the colour to become clear. Its expected value is 0 in all four
        // channels, and the other bands stay opaque.
        seeThrough.transparentColor = qRgb(64, 64, 64);
        QTest::newRow("transparent colour")
            << seeThrough << QList<QRgb>{qRgb(0, 0, 0), 0u, qRgb(192, 192, 192), qRgb(255, 255, 255)};
        // Brightness and contrast before the recolouring: dark parts keep the
        // recolour colour itself, as a document's own thumbnail shows it.
        PictureAppearance recolouredDarker;
        recolouredDarker.recolor = qRgb(0x5B, 0x9B, 0xD5);
        recolouredDarker.brightness = -0.2;
        // Contrast comes before brightness. The band at 192 goes to 127.5 + 64.5 × 5/3 = 235, less
        // 51 for the brightness is 184, and recolouring gives red 91 + 164 × 184 / 255 = 209. With
        // brightness first it would come to 150 and a red of about 187.
        recolouredDarker.contrast = 5.0 / 3;
        QTest::newRow("brightness and contrast, then recoloured")
            << recolouredDarker
            << QList<QRgb>{qRgb(91, 155, 213), qRgb(91, 155, 213), qRgb(209, 227, 243), qRgb(255, 255, 255)};
        // The transparent colour is the picture's own, before recolouring.
        PictureAppearance both = recolor;
        // Recolouring turns black into orange, so if the match came afterwards no band would be
        // black and none would turn clear.
        both.transparentColor = qRgb(0, 0, 0);
        QTest::newRow("transparent, then recoloured")
            << both << QList<QRgb>{0u, qRgb(255, 160, 64), qRgb(255, 224, 192), qRgb(255, 255, 255)};
    }
    void colours()
    {
        QFETCH(PictureAppearance, look);
        QFETCH(QList<QRgb>, expected);
        const QImage shown = applyAppearance(greyBands(), look);
        for (int x = 0; x < 4; ++x)
            QVERIFY2(near(shown.pixel(x, 0), expected.at(x)),
                     qPrintable(QStringLiteral("band %1: %2").arg(x).arg(shown.pixel(x, 0), 8, 16)));
    }

    void greyscaleWeighsTheColours()
    {
        PictureAppearance look;
        look.greyscale = true;
        const QImage shown = applyAppearance(quadrants(), look);
        // The channels count by weight: pure red comes to 87 and a green of 200 to 100. A plain
        // average would give 85 and 66.
        QCOMPARE(shown.pixel(2, 2), qRgb(qGray(255, 0, 0), qGray(255, 0, 0), qGray(255, 0, 0)));
        QCOMPARE(shown.pixel(38, 2), qRgb(qGray(0, 200, 0), qGray(0, 200, 0), qGray(0, 200, 0)));
    }

    // A crop with a negative side: the frame is larger than the picture.
    void cropsPadAndCut()
    {
        // Half of 40 adds 20 columns on the left and the whole of 30 adds 30 rows below, so the
        // picture covers x from 20 to 59 and y from 0 to 29.
        const QImage padded = cropPicture(quadrants(), QMarginsF(-0.5, 0, 0, -1));
        QCOMPARE(padded.size(), QSize(60, 60));
        QCOMPARE(qAlpha(padded.pixel(5, 5)), 0);   // blank on the left
        QCOMPARE(qAlpha(padded.pixel(30, 45)), 0); // blank below
        QCOMPARE(padded.pixel(22, 2), qRgb(255, 0, 0));
        QCOMPARE(padded.pixel(58, 2), qRgb(0, 200, 0));

        // The left half and the lower half go, which leaves the top right quarter, all of it
        // green.
        const QImage cut = cropPicture(quadrants(), QMarginsF(0.5, 0, 0, 0.5));
        QCOMPARE(cut.size(), QSize(20, 15));
        QCOMPARE(cut.pixel(0, 0), qRgb(0, 200, 0));

        // What counts is what remains: the width is 1 + 0.5 - 0.2 = 1.3 of the picture and the
        // height 1 - 0.1 + 2 = 2.9. In the next line the sides take 1.1 of the width.
        QVERIFY(usableCrop(QMarginsF(-0.5, 0.1, 0.2, -2)));
        QVERIFY(!usableCrop(QMarginsF(0.6, 0, 0.5, 0))); // nothing left
        QVERIFY(!usableCrop(QMarginsF(-20, 0, 0, 0)));   // a frame far past its picture
        // Comparisons with NaN are false, so a range check that only looks for values too large or
        // too small would let it through.
        QVERIFY(!usableCrop(QMarginsF(qQNaN(), 0, 0, 0)));
    }
};

QTEST_MAIN(TestPictureAppearance)
#include "test_picture_appearance.moc"
