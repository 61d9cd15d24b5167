// Every picture kind a document may hold turns into the right pixels.
#include "render/border_art_drawing.h"
#include "render/picture_decoder.h"
#include "render/wmf_player.h"
#include "sample_documents.h"
#include "support/engine_run.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::render;

namespace {

// A Windows metafile of these records (function, parameters), with its header and end.
QByteArray wmfOf(const QList<std::pair<quint16, QList<qint16>>>& records)
{
    QByteArray body;
    for (const auto& [function, params] : records + QList<std::pair<quint16, QList<qint16>>>{{0, {}}}) {
        const quint32 words = 3 + quint32(params.size());
        body.append(reinterpret_cast<const char*>(&words), 4);
        body.append(reinterpret_cast<const char*>(&function), 2);
        for (qint16 v : params)
            body.append(reinterpret_cast<const char*>(&v), 2);
    }
    QByteArray wmf = QByteArray::fromHex("010009000003") + QByteArray(12, '\0');
    const quint32 total = quint32((wmf.size() + body.size()) / 2);
    memcpy(wmf.data() + 6, &total, 4);
    return wmf + body;
}

// The colour checks below rely on where the quadrants lie: red at (2, 2), blue at (2, 28), and the
// green passed here at (38, 2).
QImage pattern(int w = 40, int h = 30)
{
    return glintmark::testing::quadrantImage(w, h, qRgb(0, 200, 0));
}

// The result of write() is not looked at: with no writer for the format the buffer stays empty,
// and rasterKinds() takes empty bytes as its sign to skip the row.
QByteArray encode(const QImage& image, const char* format, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(100);
    writer.write(image);
    return buffer.data();
}

// Each channel may differ by up to 39, which leaves room for JPEG loss and the CMYK round trip;
// alpha is not compared. Against a green of 200, 239 passes and 240 does not.
bool closeTo(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40
        && std::abs(qBlue(a) - qBlue(b)) < 40;
}

} // namespace

class TestPictureDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rasterKinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        const QImage p = pattern();
        QTest::newRow("png") << encode(p, "png") << int(PictureKind::Png);
        QTest::newRow("jpeg") << encode(p, "jpeg") << int(PictureKind::Jpeg);
        QTest::newRow("progressive jpeg") << encode(p, "jpeg", true) << int(PictureKind::Jpeg);
        QTest::newRow("bmp 24") << encode(p, "bmp") << int(PictureKind::Bmp);
        QTest::newRow("bmp 32") << encode(p.convertToFormat(QImage::Format_ARGB32), "bmp") << int(PictureKind::Bmp);
        QTest::newRow("bmp 8") << encode(p.convertToFormat(QImage::Format_Indexed8), "bmp") << int(PictureKind::Bmp);
        QTest::newRow("bmp 1") << encode(p.convertToFormat(QImage::Format_Mono), "bmp") << int(PictureKind::Bmp);
        // A DIB is a BMP without its 14-byte file header, so cutting that off leaves the info
        // header first.
        QTest::newRow("dib") << encode(p, "bmp").mid(14) << int(PictureKind::Dib);
        // Qt writes TIFF only through a plugin. Without it the bytes are empty and this row is
        // skipped rather than failed.
        QTest::newRow("tiff") << encode(p, "tiff") << int(PictureKind::Tiff);
    }
    void rasterKinds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        if (bytes.isEmpty())
            QSKIP("No writer for this kind here");
        // Png is passed for every row, so a row of another kind passes only if the answer comes
        // from the bytes and not from that argument.
        QCOMPARE(int(sniffPictureKind(bytes, PictureKind::Png)), kind);
        const auto image = decodePicture({PictureKind(kind), bytes, {}}, {});
        // The message may be evaluated even when the check passes, so error() is asked only when
        // there is an error to read.
        QVERIFY2(image, qPrintable(image.isOk() ? QString() : image.error().description));
        QCOMPARE(image.value().size(), QSize(40, 30));
        // Converting to one bit leaves two colours, so the red, blue and green of the pattern are
        // gone; for that row the size is the only thing checked.
        if (QByteArray(QTest::currentDataTag()) != "bmp 1") {
            QVERIFY(closeTo(image.value().pixel(2, 2), qRgb(255, 0, 0)));
            QVERIFY(closeTo(image.value().pixel(2, 28), qRgb(0, 0, 255)));
            QVERIFY(closeTo(image.value().pixel(38, 2), qRgb(0, 200, 0)));
        }
    }

    void cmykJpegDecodes()
    {
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (convert.isEmpty())
            QSKIP("ImageMagick's convert makes the CMYK JPEG here; it is not installed");
        QTemporaryDir dir;
        pattern().save(dir.filePath("rgb.png"));
        // The exit code is not checked here: if the conversion fails there is no cmyk.jpg, and
        // opening it below fails the test.
        QProcess::execute(convert, {dir.filePath("rgb.png"), "-colorspace", "CMYK", dir.filePath("cmyk.jpg")});
        QFile f(dir.filePath("cmyk.jpg"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto image = decodePicture({PictureKind::Jpeg, f.readAll(), {}}, {});
        QVERIFY(image);
        // The colours matter here as much as the decoding: ink values read the wrong way round
        // would still give a picture, but not red and green in these places.
        QVERIFY(closeTo(image.value().pixel(2, 2), qRgb(255, 0, 0)));
        QVERIFY(closeTo(image.value().pixel(38, 2), qRgb(0, 200, 0)));
    }

    // Publisher draws a JPEG as its pixels lie, whatever its EXIF orientation
    // says; a turn it applied is the frame's rotation, not the tag's.
    void exifOrientationIsNotApplied()
    {
        // The JPEG with an EXIF block after its start marker: orientation 6,
        // "turn a quarter clockwise to view".
        const QByteArray plain = encode(pattern(), "jpeg");
        // The segment's length, 0x0022 or 34, counts its own two bytes, 6 for the Exif mark, 8 for
        // the TIFF header, 2 for the entry count, 12 for the entry and 4 for the closing offset.
        // It has to change with the block.
        const QByteArray exif = QByteArray::fromHex("ffe10022"
                                                    "457869660000"     // Exif\0\0
                                                    "49492a0008000000" // little-endian TIFF, IFD at 8
                                                    "0100"
                                                    "120103000100000006000000" // one entry: orientation 6
                                                    "00000000");
        // The first two bytes are the JPEG start marker, which has to stay in front of the added
        // segment.
        const QByteArray tagged = plain.left(2) + exif + plain.mid(2);
        QBuffer buffer;
        buffer.setData(tagged);
        buffer.open(QIODevice::ReadOnly);
        QImageReader turning(&buffer, "jpeg");
        // QImageReader ignores the orientation unless told otherwise. This control shows that the
        // block is well formed; without it, a block no reader understands would let the checks on
        // decodePicture() pass for nothing.
        turning.setAutoTransform(true);
        QCOMPARE(turning.read().size(), QSize(30, 40)); // the tag is read
        const auto image = decodePicture({PictureKind::Jpeg, tagged, {}}, {});
        QVERIFY(image);
        QCOMPARE(image.value().size(), QSize(40, 30));
        QVERIFY(closeTo(image.value().pixel(2, 2), qRgb(255, 0, 0)));
    }

    void mislabelledGifDecodes()
    {
        // A one-pixel red GIF, labelled as PNG the way some documents do.
        const QByteArray gif
            = QByteArray::fromHex("47494638396101000100800000ff00000000002c00000000010001000002024401003b");
        // The label says Png, yet the signature in the bytes has to win. The decoder below is then
        // given the sniffed kind, so the label is dealt with here and not there.
        QCOMPARE(sniffPictureKind(gif, PictureKind::Png), PictureKind::Gif);
        const auto image = decodePicture({PictureKind::Gif, gif, {}}, {});
        QVERIFY(image);
        QCOMPARE(image.value().pixel(0, 0), qRgb(255, 0, 0));
    }

    void sizeLimitsAreCheckedBeforeDecoding()
    {
        ReaderLimits limits;
        limits.maxSide = 100;
        // One pixel past the limit in width alone: the height of 10 is well within it, so a single
        // side has to be enough for a refusal.
        const auto wide = decodePicture({PictureKind::Png, encode(pattern(101, 10), "png"), {}}, limits);
        QVERIFY(!wide);
        QCOMPARE(wide.error().number, 7);
        // A bitmap header that claims absurd dimensions is refused, not allocated.
        QByteArray dib = encode(pattern(), "bmp").mid(14);
        // In the info header the width is at byte 4 and the height at byte 8. A million each way
        // would be 10^12 pixels, while the data behind the header is still that of a 40 × 30
        // picture.
        const qint32 huge = 1'000'000;
        memcpy(dib.data() + 4, &huge, 4);
        memcpy(dib.data() + 8, &huge, 4);
        const auto bomb = decodePicture({PictureKind::Dib, dib, {}}, {});
        QVERIFY(!bomb);
        // The wording is checked because a decoder that merely ran out of data would fail as well,
        // and that would not show that the size was refused.
        QVERIFY(bomb.error().description.contains(QStringLiteral("limit")));
    }

    void garbageIsAnErrorNotACrash_data()
    {
        QTest::addColumn<int>("kind");
        // The loop takes Unknown as the last enumerator and the values before it as running
        // without gaps. A kind added after Unknown would not be tested.
        for (int k = 0; k <= int(PictureKind::Unknown); ++k)
            QTest::newRow(kindName(PictureKind(k))) << k;
    }
    void garbageIsAnErrorNotACrash()
    {
        QFETCH(int, kind);
        // Nothing at all, too few bytes for a header, and a longer run in which sizes and counts
        // read as -1 or as their largest value.
        for (const QByteArray& bytes : {QByteArray(), QByteArray(3, 'x'), QByteArray(200, '\xFF')})
            QVERIFY(!decodePicture({PictureKind(kind), bytes, {}}, {}));
    }

    void vectorSizeFollowsPlacement()
    {
        // The frame's inches at 96 dots each: 2 × 96 = 192 and 1 × 96 = 96.
        QCOMPARE(vectorTargetSize(QSizeF(2, 1), QSizeF(), QSizeF(), 4096), QSize(192, 96));
        QCOMPARE(vectorTargetSize(QSizeF(1, 1), QSizeF(3, 3), QSizeF(), 4096), QSize(288, 288));
        // Its own size is finer, but the frame is square: drawn square, at its own resolution.
        QCOMPARE(vectorTargetSize(QSizeF(1, 1), QSizeF(3, 1), QSizeF(), 4096), QSize(288, 288));
        // 1000 inches would be 96000 pixels, so the longer side is held to 4096 and the other
        // follows in proportion, 4096 / 2 = 2048.
        QCOMPARE(vectorTargetSize(QSizeF(1000, 500), QSizeF(), QSizeF(), 4096), QSize(4096, 2048));
        // With neither a frame nor a size of its own, only the proportions of the third argument
        // count: 2 to 1 gives 1024 × 512. The next check shows that a known frame overrides them.
        QCOMPARE(vectorTargetSize(QSizeF(), QSizeF(), QSizeF(50000, 25000), 4096), QSize(1024, 512));
        QCOMPARE(vectorTargetSize(QSizeF(0.5, 0.25), QSizeF(), QSizeF(1000, 1000), 4096), QSize(48, 24));
    }

    // Found by fuzzing: a polygon reaching far outside a tiny window kept the
    // rasterizer busy for minutes. It must come back (a hang, not a speed goal).
    // A frame resized without keeping its picture's proportions shows it
    // stretched: one side grows, none shrinks; a frame that keeps them (to a
    // hundredth) leaves the picture exactly as it is.
    void picturesTakeTheirFramesProportions_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("kept") << QSize(400, 300) << QSizeF(4, 3) << QSize(400, 300);
        QTest::newRow("kept to a hundredth") << QSize(400, 300) << QSizeF(4.03, 3) << QSize(400, 300);
        QTest::newRow("wider frame") << QSize(400, 300) << QSizeF(8, 3) << QSize(800, 300);
        QTest::newRow("taller frame") << QSize(400, 300) << QSizeF(1, 2.43) << QSize(400, 972);
        QTest::newRow("unknown frame") << QSize(400, 300) << QSizeF() << QSize(400, 300);
    }
    void picturesTakeTheirFramesProportions()
    {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, frame);
        QFETCH(QSize, shown);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::red);
        QCOMPARE(stretchToFrame(image, frame).size(), shown);

        // Through the decoder: a frame's picture is stretched, and so is a
        // shape's picture fill; a fill laid side by side keeps its own.
        PictureData placed(PictureKind::Png, encode(image, "PNG"), frame);
        const auto framed = decodePicture(placed, {});
        QVERIFY(framed);
        QCOMPARE(framed.value().size(), shown);
        placed.role = PictureRole::Fill;
        const auto filled = decodePicture(placed, {});
        QVERIFY(filled);
        QCOMPARE(filled.value().size(), shown);
        placed.tiled = true;
        const auto tiled = decodePicture(placed, {});
        QVERIFY(tiled);
        QCOMPARE(tiled.value().size(), picture);
    }

    void borderArtDrawsTilesAroundTheFrame()
    {
        BorderArt border;
        border.tiles = {glintmark::pubwriter::starWmf()};
        border.tileInches = 0.25;
        const auto decoded = BorderArt::decode(border.encode());
        QVERIFY(decoded);
        QCOMPARE(decoded->tiles, border.tiles);
        QCOMPARE(decoded->tileInches, 0.25);

        auto image = decodePicture(PictureData(PictureKind::BorderArt, border.encode(), QSizeF(2, 1)), ReaderLimits());
        QVERIFY(image);
        const QImage& drawn = image.value();
        QCOMPARE(drawn.size(), QSize(192, 96)); // the frame at 96 dpi
        auto inked = [&](QRect area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += qAlpha(drawn.pixel(x, y)) > 0;
            return count;
        };
        // A tile in each corner and along each side; inside the border the
        // canvas stays clear, as the page shows what lies beneath.
        for (const QRect tile :
             {QRect(0, 0, 24, 24), QRect(168, 0, 24, 24), QRect(168, 72, 24, 24), QRect(0, 72, 24, 24),
              QRect(84, 0, 24, 24), QRect(84, 72, 24, 24), QRect(0, 36, 24, 24), QRect(168, 36, 24, 24)})
            QVERIFY2(inked(tile) > 20, qPrintable(QStringLiteral("%1,%2").arg(tile.x()).arg(tile.y())));
        QCOMPARE(inked(QRect(25, 25, 142, 46)), 0);

        // Too small a frame for two tiles a side, even at half size; bytes that are not border art.
        QVERIFY(!decodePicture(PictureData(PictureKind::BorderArt, border.encode(), QSizeF(0.2, 1)), ReaderLimits()));
        QVERIFY(!decodePicture(PictureData(PictureKind::BorderArt, border.encode().left(20), QSizeF(2, 1)),
                               ReaderLimits()));
        border.tileAt[3] = 5; // a tile that is not there
        QVERIFY(!BorderArt::decode(border.encode()));
    }

    void metafilesLeaveWhatTheyDoNotDrawClear_data()
    {
        QTest::addColumn<bool>("recoloured");
        QTest::addColumn<double>("degrees");
        QTest::newRow("as drawn") << false << 0.0;
        QTest::newRow("recoloured") << true << 0.0;
        QTest::newRow("turned") << false << 30.0;
    }
    void metafilesLeaveWhatTheyDoNotDrawClear()
    {
        // The page shows what lies beneath a metafile where it draws
        // nothing; recolouring and turning change only the art.
        QFETCH(bool, recoloured);
        QFETCH(double, degrees);
        PictureData star(PictureKind::Wmf, glintmark::pubwriter::starWmf(), QSizeF(1, 1));
        if (recoloured)
            star.appearance.recolor = 0xFF000080;
        star.appearance.rotationDegrees = degrees;
        const auto drawn = decodePicture(star, {});
        QVERIFY(drawn);
        const QImage& image = drawn.value();
        QVERIFY(image.hasAlphaChannel());
        const QPoint centre(image.width() / 2, image.height() / 2);
        QCOMPARE(qAlpha(image.pixel(centre)), 255);
        // Between two of the star's points, well inside its box.
        const QPoint between(centre.x() + image.width() / 3, centre.y() - image.height() / 3);
        QCOMPARE(qAlpha(image.pixel(between)), 0);
        if (recoloured)
            QVERIFY(qBlue(image.pixel(centre)) > qRed(image.pixel(centre)));
    }

    void patternBlitsFillWithTheBrush()
    {
        // A form field's bevel as web pages paste it: rectangles filled by
        // raster operations, the brush's colour or white; others left out.
        const QByteArray wmf = wmfOf({
            {0x020C, {100, 100}},                       // window extent
            {0x02FC, {0, 0x00FF, 0, 0}},                // a solid red brush
            {0x012D, {0}},                              // chosen
            {0x061D, {0x0021, 0x00F0, 30, 30, 10, 10}}, // PATCOPY: h, w, y, x
            {0x061D, {0x0062, 0x00FF, 20, 20, 60, 60}}, // WHITENESS
            {0x061D, {0x0009, 0x0055, 100, 100, 0, 0}}, // DSTINVERT: left out
        });
        const auto drawn = decodePicture({PictureKind::Wmf, wmf, QSizeF(1, 1)}, {});
        QVERIFY(drawn);
        const QImage& image = drawn.value();
        QCOMPARE(image.size(), QSize(96, 96));
        QCOMPARE(image.pixel(24, 24), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(67, 67), qRgb(255, 255, 255));
        QCOMPARE(qAlpha(image.pixel(90, 5)), 0);
    }

    void farFlungPolygonFinishes()
    {
        QByteArray records;
        auto rec = [&](quint16 function, const QList<qint16>& params) {
            // A WMF record gives its length in 16-bit words and counts its own head: two words of
            // length and one of function. One parameter therefore makes 4 words.
            const quint32 words = 3 + quint32(params.size());
            records.append(reinterpret_cast<const char*>(&words), 4);
            records.append(reinterpret_cast<const char*>(&function), 2);
            for (qint16 v : params)
                records.append(reinterpret_cast<const char*>(&v), 2);
        };
        rec(0x020C, {47, 75});
        rec(0x02FC, {2, 0x00FF, 0, 3}); // a hatched brush
        rec(0x012D, {0});
        // The polygon's first parameter is its number of points, followed by x and y for each; it
        // has to match the loop below.
        QList<qint16> polygon{8000};
        // x jumps between the two ends of the 16-bit range, so each edge spans the whole width,
        // while the multiplier scatters y over the same range. Point 1 is (32767, 7919 - 32768 =
        // -24849).
        for (int i = 0; i < 8000; ++i)
            polygon << qint16(i % 2 ? 32767 : -32768) << qint16((i * 7919) % 65536 - 32768);
        rec(0x0324, polygon);
        rec(0, {});
        QByteArray wmf = QByteArray::fromHex("010009000003") + QByteArray(12, '\0');
        // The header's size field, at byte 6, also counts 16-bit words and covers header and
        // records together, so it can be filled in only once the records are complete.
        const quint32 total = quint32((wmf.size() + records.size()) / 2);
        memcpy(wmf.data() + 6, &total, 4);
        wmf += records;
        QElapsedTimer timer;
        timer.start();
        const auto image = decodePicture({PictureKind::Wmf, wmf, QSizeF(4, 3)}, {});
        QVERIFY(image);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }

    void corpusMetafilesDraw()
    {
        const QString corpus = testing::corpusFolder();
        if (corpus.isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        int drawn = 0, files = 0;
        for (const QString& sub : {QStringLiteral("wmf"), QStringLiteral("emf")}) {
            QDir dir(corpus + QStringLiteral("/metafiles/") + sub);
            for (const QString& name : dir.entryList(QDir::Files)) {
                QFile f(dir.filePath(name));
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                ++files;
                const auto image = decodePicture({sniffPictureKind(bytes), bytes, QSizeF(2, 2)}, {});
                // A file that does not decode is logged and passed over, and the count at the end
                // decides whether there were too many. One that decodes to a blank picture fails
                // at once.
                if (!image) {
                    qInfo() << name << image.error().description;
                    continue;
                }
                ++drawn;
                // Something other than the white background was drawn.
                const QImage& i = image.value();
                bool inked = false;
                for (int y = 0; y < i.height() && !inked; ++y)
                    for (int x = 0; x < i.width() && !inked; ++x)
                        inked = i.pixel(x, y) != qRgb(255, 255, 255);
                QVERIFY2(inked, qPrintable(name));
            }
        }
        // A missing folder lists as empty, and the loops would then pass without testing anything.
        QVERIFY(files > 90);
        QVERIFY2(drawn >= files - 2, qPrintable(QStringLiteral("%1 of %2 drawn").arg(drawn).arg(files)));
    }
};

// QTEST_MAIN sets up an application object before the tests run. The moc file is included below it
// because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestPictureDecoder)
#include "test_picture_decoder.moc"
