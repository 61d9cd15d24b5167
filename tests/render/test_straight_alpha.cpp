// Premultiplied pixels become straight ones rounded to the nearest value,
// the same on every build, whatever the processor.
#include "render/straight_alpha.h"

#include <QtTest>

using namespace glintmark::render;

class TestStraightAlpha : public QObject {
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

    void otherFormatsAreConverted()
    {
        QImage opaque(2, 2, QImage::Format_RGB32);
        opaque.fill(qRgb(10, 20, 30));
        const QImage out = straightAlpha(opaque);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        QCOMPARE(out.pixel(1, 1), qRgb(10, 20, 30));
    }
};

QTEST_MAIN(TestStraightAlpha)
#include "test_straight_alpha.moc"
