// A turned picture keeps Qt's bounding box, puts each pixel where the turn
// takes it, and leaves its corners clear.
#include "render/turned_picture.h"

#include <QtTest>

using namespace glintmark::render;

class TestTurnedPicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aQuarterTurnMovesEveryPixel()
    {
        // Three columns, two rows: red green blue over cyan magenta yellow.
        QImage picture(3, 2, QImage::Format_RGB32);
        const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                    {qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0)}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                picture.setPixel(x, y, colours[y][x]);
        const QImage turned = turnedPicture(picture, 90);
        QCOMPARE(turned.size(), QSize(2, 3));
        // Clockwise: the bottom row becomes the left column, read downward.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(QString::number(turned.pixel(1 - y, x), 16), QString::number(colours[y][x], 16));
    }

    void anOddTurnKeepsQtsBoxAndClearsItsCorners_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::newRow("30") << 30.0;
        QTest::newRow("-45") << -45.0;
        QTest::newRow("200") << 200.0;
    }
    void anOddTurnKeepsQtsBoxAndClearsItsCorners()
    {
        QFETCH(double, degrees);
        QImage picture(80, 50, QImage::Format_ARGB32);
        picture.fill(qRgba(20, 120, 220, 255));
        const QImage turned = turnedPicture(picture, degrees);
        QCOMPARE(turned.size(), picture.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation).size());
        QCOMPARE(qAlpha(turned.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(turned.pixel(turned.width() - 1, turned.height() - 1)), 0);
        QCOMPARE(turned.pixel(turned.width() / 2, turned.height() / 2), qRgba(20, 120, 220, 255));
    }
};

QTEST_MAIN(TestTurnedPicture)
#include "test_turned_picture.moc"
