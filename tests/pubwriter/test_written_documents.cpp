// Documents the writer makes open in libmspub's own converter and in the
// built-in reader with exactly the pictures put in, and run end to end
// through the document walk.
#include "publisher_document.h"
#include "sample_documents.h"
#include "support/engine_run.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::pubwriter;
using namespace glintmark::testing;

namespace {

// At 96 dpi the default size is half an inch by a third of an inch, in proportions of 3 to 2.
// Frames of those proportions below therefore leave its pixel size alone.
QImage quadrants(int w = 48, int h = 32)
{
    return glintmark::testing::quadrantImage(w, h, qRgb(0, 160, 0));
}

// A format Qt has no plugin to write leaves the bytes empty, which the round-trip test takes as a
// reason to skip.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

PictureDescription pictureOf(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png: return {format, encoded(quadrants(), "png")};
    case PictureFormat::Jpeg: return {format, encoded(quadrants(), "jpeg")};
    // A DIB is a BMP without its file header, which is 14 bytes long.
    case PictureFormat::Dib: return {format, encoded(quadrants(), "bmp").mid(14)};
    case PictureFormat::Tiff: return {format, encoded(quadrants(), "tiff")};
    case PictureFormat::Wmf: return {format, starWmf()};
    case PictureFormat::Emf: {
        // If the sample file cannot be opened the description still names the format but has no
        // bytes, so a caller must check for that.
        QFile f(corpusFolder() + QStringLiteral("/metafiles/emf/handmade_shapes.emf"));
        return {format, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()};
    }
    }
    return {};
}

QString writeDocument(const QTemporaryDir& dir, const QString& name, const DocumentDescription& description)
{
    return writePublisherDocumentTo(dir.filePath(name), description);
}

ShapeDescription pic(PictureFormat f = PictureFormat::Png, QRectF at = QRectF(1, 1, 2, 1.5))
{
    return ShapeDescription::pictureAt(pictureOf(f), at);
}

// Pictures libmspub's own converter draws for a document, or -1 without it.
int pub2xhtmlPictures(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pub2xhtml"));
    // A missing tool and a failed one are kept apart: callers let -1 pass, while -2 matches no
    // expected count and so fails the test.
    if (tool.isEmpty())
        return -1;
    QProcess p;
    p.start(tool, {path});
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        return -2;
    // Counts the opening image tags in the output, so a picture drawn twice counts twice.
    return int(p.readAllStandardOutput().count("<svg:image"));
}

} // namespace

class TestWrittenDocuments : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void eachPictureKindRoundTrips_data()
    {
        QTest::addColumn<int>("format");
        // Lossless kinds must come back pixel for pixel. JPEG changes colours a little and the
        // metafiles are drawn afresh, so for those the size is what gets checked.
        QTest::addColumn<bool>("lossless");
        QTest::newRow("png") << int(PictureFormat::Png) << true;
        QTest::newRow("jpeg") << int(PictureFormat::Jpeg) << false;
        QTest::newRow("dib") << int(PictureFormat::Dib) << true;
        QTest::newRow("tiff") << int(PictureFormat::Tiff) << true;
        QTest::newRow("wmf") << int(PictureFormat::Wmf) << false;
        QTest::newRow("emf") << int(PictureFormat::Emf) << false;
    }
    void eachPictureKindRoundTrips()
    {
        QFETCH(int, format);
        QFETCH(bool, lossless);
        const PictureDescription picture = pictureOf(PictureFormat(format));
        if (picture.bytes.isEmpty())
            QSKIP("No source for this picture kind here");
        DocumentDescription description;
        // A frame of 0.5 by 1/3 inch is 48 × 32 pixels at 96 dpi, the same as the bitmap, so
        // nothing has to be stretched and the lossless kinds can be compared exactly.
        description.pages.append(PageDescription{{ShapeDescription::pictureAt(picture, QRectF(1, 1, 0.5, 1.0 / 3))}});
        const QString path = writeDocument(dir, QStringLiteral("kind-%1.pub").arg(format), description);
        const int drawnByLibmspub = pub2xhtmlPictures(path);
        if (drawnByLibmspub != -1)
            QCOMPARE(drawnByLibmspub, 1);

        QTemporaryDir out;
        // With false the pictures are written as .bmp and with true as .jpg, as the listings in
        // the tests below show. The exact comparison here needs the lossless one.
        const EngineRunResult result = runDocument(path, out.path(), false);
        QVERIFY(result.reports.isEmpty());
        // A failed comparison leaves the test at once, so first() below is not reached with an
        // empty list.
        QCOMPARE(result.written.size(), 1);
        const QImage written(result.written.first());
        QVERIFY(!written.isNull());
        if (lossless) {
            QCOMPARE(written.size(), QSize(48, 32));
            // Both sides are brought to one pixel format, because images that look alike but are
            // stored differently might not compare equal.
            QCOMPARE(written.convertToFormat(QImage::Format_RGB32), quadrants());
        } else if (PictureFormat(format) == PictureFormat::Jpeg) {
            QCOMPARE(written.size(), QSize(48, 32));
        } else if (PictureFormat(format) == PictureFormat::Wmf) {
            QCOMPARE(written.size(), QSize(48, 32)); // its placed size at 96 dpi: it names no size of its own
        } else {
            // Its own frame (in hundredths of a millimetre) is larger than the placed one: drawn at its own
            // resolution, at the placed frame's proportions (the page stretches it to its frame).
            const auto frame = [&](int at) { return qFromLittleEndian<qint32>(picture.bytes.constData() + at); };
            // There are 2540 hundredths of a millimetre in an inch, so a frame 5080 wide comes to
            // 2 inches, or 192 pixels. The four offsets are the left, top, right and bottom of the
            // frame in the metafile's header.
            const QSize own(qRound((frame(32) - frame(24)) / 2540.0 * 96),
                            qRound((frame(36) - frame(28)) / 2540.0 * 96));
            // Guards the test itself: with a sample no wider than the placed frame, the next check
            // could not tell the two resolutions apart.
            QVERIFY(own.width() > 48);
            QVERIFY(written.width() >= own.width() && written.height() >= own.height());
            // Width to height should be 3 to 2, so twice the width equals three times the height.
            // The slack is for rounding: 100 × 67 gives 200 against 201.
            QVERIFY(std::abs(written.width() * 2 - written.height() * 3) <= 3); // 0.5 by 1/3 of an inch
        }
    }

    // Two pages [picture, text box, picture] + [picture]: the text box uses up number 2.
    void walkNumbersAcrossPages()
    {
        DocumentDescription description;
        description.pages.append(
            PageDescription{{pic(), ShapeDescription::textBoxAt(QStringLiteral("Hello"), QRectF(1, 3, 3, 1)),
                             pic(PictureFormat::Jpeg, QRectF(1, 5, 2, 2))}});
        description.pages.append(PageDescription{{pic(PictureFormat::Dib)}});
        const QString path = writeDocument(dir, QStringLiteral("news.pub"), description);
        // Without the converter this compares 3 with 3 and passes, so the test still runs on a
        // machine that lacks it.
        QCOMPARE(pub2xhtmlPictures(path) == -1 ? 3 : pub2xhtmlPictures(path), 3);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path(), true);
        QVERIFY(result.reports.isEmpty());
        // Numbers run on over the pages: 1 to 3 on the first, then 4 for the only shape on the
        // second. The gap at 2 shows that a shape without a picture still takes a number.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"news-1.jpg", "news-3.jpg", "news-4.jpg"}));
    }

    void masterPageShapesShowOnEveryPage()
    {
        DocumentDescription description;
        description.master
            = PageDescription{{pic(PictureFormat::Png, QRectF(0.5, 0.5, 1.5, 1)),
                               ShapeDescription::textBoxAt(QStringLiteral("Header"), QRectF(2, 0.5, 4, 1))}};
        description.pages.append(PageDescription{{pic(PictureFormat::Jpeg, QRectF(1, 3, 3, 2))}});
        description.pages.append(
            PageDescription{{ShapeDescription::textBoxAt(QStringLiteral("Text"), QRectF(1, 3, 3, 1))}});
        const QString path = writeDocument(dir, QStringLiteral("master.pub"), description);
        // Three drawings come from two stored pictures: the master's once on each of the two
        // pages, and the first page's own.
        QCOMPARE(pub2xhtmlPictures(path) == -1 ? 3 : pub2xhtmlPictures(path), 3);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path(), false);
        QVERIFY(result.reports.isEmpty());
        // The master's picture and text box come first on each page.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"master-1.bmp", "master-3.bmp", "master-4.bmp"}));
        // The master's frame is 1.5 by 1 inch and the page's own is 3 by 2, both in the picture's
        // proportions, so all three keep their stored 48 × 32.
        QCOMPARE(QImage(out.filePath("master-1.bmp")).size(), QSize(48, 32));
        QCOMPARE(QImage(out.filePath("master-4.bmp")).size(), QSize(48, 32));
        QCOMPARE(QImage(out.filePath("master-3.bmp")).size(), QSize(48, 32));
    }

    void shapesAndBackgroundsFilledWithAPictureGiveIt()
    {
        DocumentDescription description;
        description.pages.append(
            PageDescription{{ShapeDescription::plainAt(QRectF(1, 1, 1, 1)),
                             ShapeDescription::filledWith(pictureOf(PictureFormat::Png), QRectF(1, 3, 2, 2))}});
        // A background filled with a picture comes first; one that is only a colour gives nothing.
        description.pages.first().background
            = ShapeDescription::filledWith(pictureOf(PictureFormat::Jpeg), QRectF(0, 0, 8.5, 11));
        description.pages.append(PageDescription{{}, ShapeDescription::plainAt(QRectF(0, 0, 8.5, 11))});
        const QString path = writeDocument(dir, QStringLiteral("filled.pub"), description);
        QCOMPARE(pub2xhtmlPictures(path) == -1 ? 2 : pub2xhtmlPictures(path), 2);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path(), false);
        QVERIFY(result.reports.isEmpty());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"filled-1.bmp", "filled-3.bmp"}));
        // The background fills the page, as the page shows it: 48 × 32 on
        // a portrait page of 8.5 × 11 inches grows to its proportions.
        QCOMPARE(QImage(out.filePath("filled-1.bmp")).size(), QSize(48, 62));
        QCOMPARE(QImage(out.filePath("filled-3.bmp")).pixel(0, 0), qRgb(255, 0, 0));
        // A shape's picture fill is stretched to the shape (2 × 2 inches), as the page shows it.
        QCOMPARE(QImage(out.filePath("filled-3.bmp")).size(), QSize(48, 48));

        // Laid side by side, it keeps its own.
        description.pages.first().background->fillTiled = true;
        const QString tiled = writeDocument(dir, QStringLiteral("tiled.pub"), description);
        QTemporaryDir tiledOut;
        QVERIFY(runDocument(tiled, tiledOut.path(), false).reports.isEmpty());
        QCOMPARE(QImage(tiledOut.filePath("tiled-1.bmp")).size(), QSize(48, 32));
    }

    void borderArtGivesOnePictureOfTheBorder()
    {
        ShapeDescription bordered = ShapeDescription::textBoxAt(QStringLiteral("Certificate"), QRectF(1, 1, 2, 1));
        bordered.borderTile = starWmf();
        bordered.borderPoints = 18; // quarter-inch tiles
        DocumentDescription description;
        description.pages.append(PageDescription{{bordered, pic(PictureFormat::Png, QRectF(1, 3, 1, 1))}});
        const QString path = writeDocument(dir, QStringLiteral("border.pub"), description);
        // libmspub draws the border tile by tile: it reads the border art as written.
        const int drawn = pub2xhtmlPictures(path);
        // The ordinary picture accounts for one drawing, so more than two means that at least two
        // tiles of the border were drawn. A failed conversion, -2, does not pass.
        QVERIFY2(drawn == -1 || drawn > 2, qPrintable(QString::number(drawn)));
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path(), false);
        QVERIFY(result.reports.isEmpty());
        // However many tiles the border has, it is one picture under the text box's own number,
        // and the ordinary picture follows as 2.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"border-1.bmp", "border-2.bmp"}));
        const QImage border(out.filePath("border-1.bmp"));
        QCOMPARE(border.size(), QSize(192, 96));              // the frame at 96 dpi
        // Tiles of 18 points are a quarter inch, or 24 pixels at 96 dpi, so (12, 12) is the middle
        // of the corner tile. The pixel checked next is the centre of the 192 × 96 frame, well
        // inside the border.
        QVERIFY(border.pixel(12, 12) != qRgb(255, 255, 255)); // a tile in the corner
        QCOMPARE(border.pixel(96, 48), qRgb(255, 255, 255));  // nothing inside
    }

    void croppedPicturesComeOutAsTheFrameShowsThem()
    {
        // Half of 48 pixels is 24, and a quarter inch at 96 dpi is 24 as well, so the part that
        // shows is neither enlarged nor reduced.
        ShapeDescription cropped = pic(PictureFormat::Png, QRectF(1, 1, 0.25, 1.0 / 3));
        cropped.cropLeft = 0.5; // only the green right half shows
        ShapeDescription vector = pic(PictureFormat::Wmf, QRectF(1, 3, 1, 1));
        vector.cropTop = 0.5; // the lower half of the star, drawn at 96 dpi for the frame it fills
        DocumentDescription description;
        description.pages.append(PageDescription{{cropped, vector}});
        QTemporaryDir out;
        const EngineRunResult result
            = runDocument(writeDocument(dir, QStringLiteral("crop.pub"), description), out.path(), false);
        QVERIFY(result.reports.isEmpty());
        // Both pictures are fetched by position below, so their number has to be settled first.
        QCOMPARE(result.written.size(), 2);
        const QImage half(result.written.at(0));
        QCOMPARE(half.size(), QSize(24, 32));
        QCOMPARE(half.pixel(0, 0), qRgb(0, 160, 0));
        // Together with the corner before it, this shows that no red or blue from the left half
        // got in.
        QCOMPARE(half.pixel(23, 31), qRgb(0, 160, 0));
        QCOMPARE(QImage(result.written.at(1)).size(), QSize(96, 96));
    }

    void groupsAreFlattened()
    {
        DocumentDescription description;
        // The three members take numbers 1 to 3, with the plain one using up 2, and the picture
        // after the group is 4. The group itself takes no number.
        description.pages.append(
            PageDescription{{ShapeDescription::groupOf({pic(PictureFormat::Png, QRectF(1, 1, 1, 1)),
                                                        ShapeDescription::plainAt(QRectF(2.5, 1, 1, 1)),
                                                        pic(PictureFormat::Jpeg, QRectF(4, 1, 1, 1))}),
                             pic(PictureFormat::Dib, QRectF(1, 4, 2, 2))}});
        const QString path = writeDocument(dir, QStringLiteral("group.pub"), description);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path(), false);
        QVERIFY(result.reports.isEmpty());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"group-1.bmp", "group-3.bmp", "group-4.bmp"}));
    }

    void picturesAnchoredInTextAndTableCellsAreTheTextsInlineShapes()
    {
        // A pasted document: pictures anchored by object characters in a text
        // box and in the cells of a table, their shapes on a page no one sees.
        DocumentDescription description;
        const ShapeDescription cellTable = ShapeDescription::tableAt(
            QStringLiteral("Name\tLogo"), QRectF(0, 0, 4, 1),
            {pic(PictureFormat::Jpeg, QRectF(0, 0, 0.75, 0.5)), pic(PictureFormat::Dib, QRectF(0, 0, 0.5, 0.5))});
        ShapeDescription story = ShapeDescription::textBoxAt(QStringLiteral("Pasted"), QRectF(1, 1, 6, 8));
        story.anchored = {pic(PictureFormat::Png, QRectF(0, 0, 1, 0.5)), cellTable};
        description.pages.append(PageDescription{{pic(), story}});
        description.pages.append(PageDescription{
            {ShapeDescription::tableAt(QStringLiteral("Cell"), QRectF(1, 1, 4, 2), {pic(PictureFormat::Tiff)})}});
        const QString path = writeDocument(dir, QStringLiteral("pasted.pub"), description);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path(), false);
        QVERIFY(result.reports.isEmpty());
        // Page 1: the picture (1), the text box (2), its pictures in text
        // order, the table's in the table's place (3, 4, 5); page 2: the
        // table on the page (6) and the picture in its cell (7).
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{"pasted-1.bmp", "pasted-3.bmp", "pasted-4.bmp", "pasted-5.bmp", "pasted-7.bmp"}));
        QCOMPARE(QImage(out.filePath(QStringLiteral("pasted-4.bmp"))).size(), QSize(48, 32));
    }

    void manyPicturesAndLargeFiles()
    {
        // Enough pictures that the compound file needs more than one FAT sector chain.
        DocumentDescription description;
        // The widths run from 64 to 70, so there are seven different pictures, each used over and
        // over. They lie 50 to a row, a tenth of an inch apart, which makes six rows that overlap
        // but stay on the page.
        PageDescription page;
        for (int i = 0; i < 300; ++i)
            page.shapes.append(
                ShapeDescription::pictureAt({PictureFormat::Png, encoded(quadrants(64 + i % 7, 64), "png")},
                                            QRectF(0.1 * (i % 50), 0.1 * (i / 50), 0.5, 0.5)));
        description.pages.append(page);
        const QString path = writeDocument(dir, QStringLiteral("many.pub"), description);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path(), false);
        QVERIFY(result.reports.isEmpty());
        // Repeats of the same picture bytes must not be merged: each placement gives a file of its
        // own.
        QCOMPARE(result.written.size(), 300);
    }

    void samplesOpen()
    {
        // The samples share one output folder, so the count is taken from each run's own result
        // and not from what lies in the folder.
        QTemporaryDir out;
        int total = 0;
        for (const auto& [name, description] : sampleDocuments()) {
            const QString path = writeDocument(dir, name, description);
            const EngineRunResult result = runDocument(path, out.path(), true);
            QVERIFY(result.reports.isEmpty());
            QVERIFY(!result.written.isEmpty());
            total += int(result.written.size());
        }
        // This is the sum over all the samples. Adding a sample, or a picture to one of them,
        // means changing it here too.
        QCOMPARE(total, 7);
    }
};

QTEST_MAIN(TestWrittenDocuments)
#include "test_written_documents.moc"
