// Pixels go between their premultiplied and straight forms rounded to the
// nearest value, the same on every build, whatever the processor.
#include "render/alpha_conversion.h"

#include <QtTest>

using namespace glintmark::render;

class TestAlphaConversion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void channelsRoundToTheNearest_data()
    {
        QTest::addColumn<QRgb>("premultiplied");
        QTest::addColumn<QRgb>("straight");
        QTest::newRow("opaque stays") << qRgba(12, 200, 255, 255) << qRgba(12, 200, 255, 255);
        QTest::newRow("clear is all zero") << qRgba(0, 0, 0, 0) << qRgba(0, 0, 0, 0);
        // 58 of 60 is 246.5 of 255: up; 170 of 170 is whole.
        QTest::newRow("a half rounds up") << qRgba(58, 0, 0, 60) << qRgba(247, 0, 0, 60);
        QTest::newRow("full at its opacity") << qRgba(170, 99, 1, 170) << qRgba(255, 149, 2, 170);
        // 1 of 3 is 85 of 255 exactly.
        QTest::newRow("faint") << qRgba(1, 1, 0, 3) << qRgba(85, 85, 0, 3);
    }
    void channelsRoundToTheNearest()
    {
        QFETCH(QRgb, premultiplied);
        QFETCH(QRgb, straight);
        QImage image(3, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(premultiplied);
        const QImage out = straightAlpha(image);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        QCOMPARE(QString::number(out.pixel(2, 0), 16), QString::number(straight, 16));
        // The image given is left as it was.
        QCOMPARE(reinterpret_cast<const QRgb*>(image.constScanLine(0))[0], premultiplied);
    }

    void premultiplyingRoundsToTheNearest()
    {
        // 247 at 60 of 255 is 58.1; 255 at 170 is 170; 85 at 3 is exactly 1.
        const QList<std::pair<QRgb, QRgb>> cases{{qRgba(247, 0, 0, 60), qRgba(58, 0, 0, 60)},
                                                 {qRgba(255, 149, 2, 170), qRgba(170, 99, 1, 170)},
                                                 {qRgba(85, 85, 0, 3), qRgba(1, 1, 0, 3)},
                                                 {qRgba(1, 2, 3, 255), qRgba(1, 2, 3, 255)}};
        for (const auto& [straight, premultiplied] : cases) {
            QImage image(2, 1, QImage::Format_ARGB32);
            image.fill(straight);
            const QImage out = premultipliedAlpha(image);
            QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(QString::number(reinterpret_cast<const QRgb*>(out.constScanLine(0))[1], 16),
                     QString::number(premultiplied, 16));
            // And back: the straight pixels come out again.
            QCOMPARE(QString::number(straightAlpha(out).pixel(1, 0), 16), QString::number(straight, 16));
        }
    }

    void otherFormatsAreConverted()
    {
        QImage opaque(2, 2, QImage::Format_RGB32);
        opaque.fill(qRgb(10, 20, 30));
        const QImage out = straightAlpha(opaque);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        QCOMPARE(out.pixel(1, 1), qRgb(10, 20, 30));
    }
};

QTEST_MAIN(TestAlphaConversion)
#include "test_alpha_conversion.moc"
