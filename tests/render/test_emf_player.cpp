// Enhanced metafiles are drawn as GDI draws them: mapped through the map
// mode, the world transform and the frame, in whole pixels, clipped, and
// with bounded work for broken records.
#include "render/emf_player.h"

#include <QtTest>

using namespace glintmark::render;

namespace {

// One record: its type and its 32-bit parameters.
struct Record {
    quint32 type;
    QList<qint32> params;
    QByteArray tail = {}; // bytes after the parameters (points, bitmaps)
};

void put32(QByteArray& out, qint32 v)
{
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// A metafile whose frame is 100 by 100 pixels of its reference device
// (a millimetre a pixel), holding these records and an end record.
QByteArray emfOf(const QList<Record>& records)
{
    QByteArray body;
    for (const Record& r : records) {
        put32(body, qint32(r.type));
        put32(body, qint32(8 + r.params.size() * 4 + r.tail.size()));
        for (qint32 v : r.params)
            put32(body, v);
        body += r.tail;
    }
    for (qint32 v : {14, 20, 0, 16, 20})
        put32(body, v);
    QByteArray header;
    for (qint32 v : {1, 88, 0, 0, 99, 99, 0, 0, 10000, 10000, 0x464D4520, 0x10000})
        put32(header, v);
    put32(header, qint32(88 + body.size()));
    for (qint32 v : {qint32(records.size() + 2), 8, 0, 0, 0, 1000, 1000, 1000, 1000})
        put32(header, v);
    return header + body;
}

constexpr qint32 stockBit = qint32(0x80000000);
const Record nullPen{37, {stockBit | 8}};
const Record blackPen{37, {stockBit | 7}};
const Record redBrush{39, {1, 0, 0x0000FF, 0}};
const Record chooseRedBrush{37, {1}};

Record rectangle(qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    return {43, {left, top, right, bottom}};
}

constexpr QRgb red = 0xFFFF0000, black = 0xFF000000, clear = 0;

} // namespace

class TestEmfPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawsAsGdiDoes_data()
    {
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QRgb>>("colours");
        const QList<Record> brush{redBrush, chooseRedBrush};
        // A record's box holds its right and bottom edges; a pixel-wide
        // outline runs along its outermost columns and rows.
        QTest::newRow("rectangle with an outline")
            << (brush + QList<Record>{blackPen, rectangle(10, 10, 29, 29)})
            << QList<QPoint>{{10, 10}, {29, 29}, {29, 20}, {20, 20}, {30, 20}, {30, 30}, {9, 9}}
            << QList<QRgb>{black, black, black, red, clear, clear, clear};
        // Logical units ten to a pixel.
        QTest::newRow("anisotropic mapping")
            << (brush
                + QList<Record>{nullPen, {17, {8}}, {9, {1000, 1000}}, {11, {100, 100}}, rectangle(500, 0, 990, 490)})
            << QList<QPoint>{{50, 0}, {99, 49}, {49, 0}, {50, 50}} << QList<QRgb>{red, red, clear, clear};
        // In hundredths of a millimetre y grows upward from the window origin.
        QTest::newRow("metric mapping") << (brush + QList<Record>{nullPen, {17, {3}}, rectangle(0, 0, 1900, -900)})
                                        << QList<QPoint>{{0, 0}, {19, 9}, {20, 0}, {0, 10}}
                                        << QList<QRgb>{red, red, clear, clear};
        // A world transform moving 40 to the right.
        QTest::newRow("world transform") << (brush
                                             + QList<Record>{nullPen,
                                                             {35, {0x3F800000, 0, 0, 0x3F800000, 0x42200000, 0}},
                                                             rectangle(0, 0, 9, 9)})
                                         << QList<QPoint>{{45, 5}, {5, 5}} << QList<QRgb>{red, clear};
        // A clip taken inside a saved state ends with it.
        QTest::newRow("clip and restored state")
            << (brush
                + QList<Record>{nullPen,
                                {33, {}},
                                {30, {0, 0, 50, 100}},
                                rectangle(0, 0, 99, 49),
                                {34, {-1}},
                                rectangle(0, 50, 99, 99)})
            << QList<QPoint>{{25, 25}, {75, 25}, {75, 75}} << QList<QRgb>{red, clear, red};
        // A path gathered from lines, closed and filled: a right triangle.
        QTest::newRow("filled path") << (brush
                                         + QList<Record>{nullPen,
                                                         {59, {}},
                                                         {27, {0, 0}},
                                                         {54, {100, 0}},
                                                         {54, {0, 100}},
                                                         {61, {}},
                                                         {60, {}},
                                                         {62, {0, 0, 100, 100}}})
                                     << QList<QPoint>{{10, 10}, {90, 90}} << QList<QRgb>{red, clear};
        // A 2 by 2 bitmap, stored bottom row first, stretched over the frame.
        QByteArray dib;
        for (qint32 v : {40, 2, 2, 0x00180001, 0, 16, 0, 0, 0, 0})
            put32(dib, v);
        dib += QByteArray::fromHex("0000ff00ff00"
                                   "0000"
                                   "ff0000000000"
                                   "0000"); // red green; blue black
        QTest::newRow("stretched bitmap")
            << QList<Record>{{81, {0, 0, 99, 99, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 100, 100}, dib}}
            << QList<QPoint>{{10, 10}, {90, 10}, {10, 90}, {90, 90}} << QList<QRgb>{0xFF0000FF, black, red, 0xFF00FF00};
    }
    void drawsAsGdiDoes()
    {
        QFETCH(QList<Record>, records);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QRgb>, colours);
        const QImage image = drawEnhancedMetafile(emfOf(records), QSize(100, 100));
        QCOMPARE(image.size(), QSize(100, 100));
        for (qsizetype i = 0; i < points.size(); ++i)
            QCOMPARE(QString::number(image.pixel(points[i]), 16) + QLatin1Char(' ') + QString::number(points[i].x())
                         + QLatin1Char(',') + QString::number(points[i].y()),
                     QString::number(colours[i], 16) + QLatin1Char(' ') + QString::number(points[i].x())
                         + QLatin1Char(',') + QString::number(points[i].y()));
    }

    void theFrameFillsThePicture()
    {
        // Drawn at twice the frame's size, the drawing is twice as large,
        // and a cosmetic pen stays one pixel wide.
        const QImage image = drawEnhancedMetafile(
            emfOf({redBrush, chooseRedBrush, blackPen, rectangle(10, 10, 29, 29)}), QSize(200, 200));
        QCOMPARE(image.pixel(20, 20), black);
        QCOMPARE(image.pixel(21, 21), red);
        QCOMPARE(image.pixel(57, 57), red);
        QCOMPARE(image.pixel(58, 40), black);
        QCOMPARE(image.pixel(59, 40), clear);
    }

    void hostileTextStaysWithinThePicture()
    {
        // A font 100,000 units high, then one under a world transform of
        // infinities: Qt would make room for letters of gigabytes, or turn
        // an infinite size into an integer. Both are drawn, and end.
        QByteArray text;
        for (const char16_t c : u"WWWW")
            text.append(reinterpret_cast<const char*>(&c), 2);
        QList<qint32> font{2, -100000, 0, 0, 0, 700, 0, 0, 0};
        while (font.size() < 2 + 23)
            font.append(0);
        const Record makeFont{82, font};
        const Record chooseFont{37, {2}};
        // EMRTEXT: reference point, 4 characters at offset 76, no options, no box, no advances.
        const Record drawText{84, {0, 0, 99, 99, 1, 0, 0, 10, 10, 4, 76, 0, 0, 0, 0, 0, 0}, text};
        const qint32 infinity = 0x7F800000;
        const QImage image = drawEnhancedMetafile(
            emfOf({makeFont, chooseFont, drawText, {35, {infinity, 0, 0, infinity, 0, 0}}, drawText}), QSize(100, 100));
        QCOMPARE(image.size(), QSize(100, 100));
    }

    void brokenMetafilesEndSafely()
    {
        const QByteArray good = emfOf({redBrush, chooseRedBrush, nullPen, rectangle(0, 0, 100, 100)});
        // A declared length past the bytes, or a missing signature: not a metafile.
        QVERIFY(drawEnhancedMetafile(good.left(good.size() - 4), QSize(10, 10)).isNull());
        QByteArray unsigned_ = good;
        unsigned_[40] = 'X';
        QVERIFY(drawEnhancedMetafile(unsigned_, QSize(10, 10)).isNull());
        // Records whose counts, offsets and lengths point outside: drawn as
        // far as they go, nothing read from beyond.
        const QImage image = drawEnhancedMetafile(
            emfOf({redBrush,
                   chooseRedBrush,
                   nullPen,
                   rectangle(0, 0, 50, 50),
                   {86, {0, 0, 0, 0, 0x7FFFFFFF}},             // POLYGON16 of two billion points
                   {91, {0, 0, 0, 0, 3, 0x7FFFFFFF, 5, 5, 5}}, // POLYPOLYGON16 likewise
                   {81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x7FFFFF00, 40, 0, 16, 0, 0x00CC0020, 9, 9}}, // a bitmap outside
                   {84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFF0}}, // text past the end
                   {34, {qint32(0x80000000)}},                                // restore a state never saved
                   {37, {0x7FFFFFFF}}}),                                      // choose an object never made
            QSize(100, 100));
        QCOMPARE(image.pixel(25, 25), red);
        QCOMPARE(image.pixel(75, 75), clear);
        // A record longer than what is left ends the drawing where it stands.
        QByteArray cut
            = emfOf({redBrush, chooseRedBrush, nullPen, rectangle(0, 0, 50, 50), rectangle(50, 50, 100, 100)});
        const qsizetype second = cut.size() - 20 - 24;
        cut[second + 4] = char(0x70);
        const QImage stopped = drawEnhancedMetafile(cut, QSize(100, 100));
        QCOMPARE(stopped.pixel(25, 25), red);
        QCOMPARE(stopped.pixel(75, 75), clear);
    }
};

QTEST_MAIN(TestEmfPlayer)
#include "test_emf_player.moc"
