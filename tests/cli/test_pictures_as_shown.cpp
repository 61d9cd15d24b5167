// Pictures as the page shows them, through glintmark-extract: a picture
// that draws nothing gives no blank file, and says so; white art on a clear
// background stays visible where the format has no transparency.
#include "publisher_document.h"
#include "sample_documents.h"
#include "support/engine_run.h"
#include "support/extract_run.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::pubwriter;
using namespace glintmark::testing;

namespace {

void put32(QByteArray& to, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    to.append(b, 4);
}

// An enhanced metafile with its header and end, and nothing drawn between.
QByteArray emptyEmf()
{
    QByteArray header;
    put32(header, 1);  // EMR_HEADER
    put32(header, 88); // its size
    for (quint32 v : {0u, 0u, 99u, 99u})
        put32(header, v); // bounds, in device units
    for (quint32 v : {0u, 0u, 2540u, 2540u})
        put32(header, v);      // frame: one inch, in hundredths of a millimetre
    put32(header, 0x464D4520); // " EMF"
    put32(header, 0x10000);    // version
    put32(header, 88 + 20);    // the whole file
    put32(header, 2);          // records
    put32(header, 1);          // handles (16 bits), reserved
    put32(header, 0);          // description: none
    put32(header, 0);
    put32(header, 0);    // palette entries
    put32(header, 1024); // device in pixels
    put32(header, 768);
    put32(header, 320); // and in millimetres
    put32(header, 240);
    QByteArray end;
    for (quint32 v : {14u, 20u, 0u, 16u, 20u}) // EMR_EOF: no palette
        put32(end, v);
    return header + end;
}

// A bitmap's header that says it has no width and no height.
QByteArray emptyDib()
{
    QByteArray dib;
    for (quint32 v : {40u, 0u, 0u})
        put32(dib, v);
    dib.append("\x01\x00\x18\x00", 4); // one plane, 24 bits
    dib.append(QByteArray(24, '\0'));
    return dib;
}

// White art on a clear background, as icons on a coloured band are made:
// a white square in the middle, clear round it.
QByteArray whiteIcon()
{
    QImage icon(20, 20, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            icon.setPixel(x, y, qRgba(255, 255, 255, 255));
    return testing::encodedImage(icon, "PNG");
}

QString written(const QTemporaryDir& dir, const QString& name, const DocumentDescription& description)
{
    return writePublisherDocumentTo(dir.filePath(name), description);
}

QList<QJsonObject> manifestLines(const QString& path)
{
    QFile f(path);
    QList<QJsonObject> lines;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (const QJsonObject o = QJsonDocument::fromJson(line).object();
                !o.isEmpty() && !o.contains("document_end"))
                lines.append(o);
    return lines;
}

} // namespace

class TestPicturesAsShown : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void aPictureThatDrawsNothingIsLeftOutAndSaysWhy()
    {
        QImage red(30, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        DocumentDescription d;
        d.pages.append(PageDescription({
            ShapeDescription::pictureAt({PictureFormat::Png, testing::encodedImage(red, "PNG")}, QRectF(1, 1, 1.5, 1)),
            ShapeDescription::pictureAt({PictureFormat::Emf, emptyEmf()}, QRectF(3, 1, 1, 1)),
            ShapeDescription::pictureAt({PictureFormat::Dib, emptyDib()}, QRectF(5, 1, 1, 1)),
        }));
        const QString document = written(dir, QStringLiteral("blank.pub"), d);
        d.pages.first().shapes.remove(1, 2);
        const QString another = written(dir, QStringLiteral("plain.pub"), d);
        const QString out = dir.filePath(QStringLiteral("out")), manifest = dir.filePath(QStringLiteral("m.jsonl"));
        const ExtractOutcome run = runExtract(
            {"--quiet", "--json", "--out", out, "--manifest", manifest, "--format", "bmp", document, another});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"blank-1.bmp", "plain-1.bmp"}));
        const QJsonObject summary = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(summary.value("pictures_written").toInt(), 2);
        QCOMPARE(summary.value("pictures_left_out").toInt(), 2);
        QVERIFY(summary.value("failures").toArray().isEmpty());
        const QList<QJsonObject> lines = manifestLines(manifest);
        QCOMPARE(lines.size(), 4);
        for (int i : {1, 2}) {
            QCOMPARE(lines.at(i).value("number").toInt(), i + 1);
            QVERIFY(lines.at(i).value("file").isNull());
            QVERIFY(!lines.at(i).contains("error"));
            QCOMPARE(lines.at(i).value("left_out").toString(), QStringLiteral("it draws nothing"));
        }
        QCOMPARE(lines.at(1).value("stored_format").toString(), QStringLiteral("EMF"));

        // Listed with the reason; a resumed run finds both documents done.
        const ExtractOutcome list = runExtract({"--list-pictures", document});
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.out.count("+empty"), 2);
        const ExtractOutcome resumed = runExtract(
            {"--quiet", "--json", "--out", out, "--resume", manifest, "--format", "bmp", document, another});
        QCOMPARE(QJsonDocument::fromJson(resumed.out).object().value("documents_already_done").toInt(), 2);

        // As stored, the metafile's own bytes are written.
        const QString originals = dir.filePath(QStringLiteral("originals"));
        QCOMPARE(runExtract({"--quiet", "--out", originals, "--format", "original", document}).exitCode, 0);
        QVERIFY(QFile::exists(originals + QStringLiteral("/blank-2.emf")));
    }

    void metafilesKeepTheirClearBackgroundInPng()
    {
        DocumentDescription d;
        ShapeDescription turned = ShapeDescription::pictureAt({PictureFormat::Wmf, starWmf()}, QRectF(4, 1, 1, 1));
        turned.rotationDegrees = 20;
        turned.recolor = 0x00800000; // recoloured navy: the art only
        d.pages.append(PageDescription(
            {ShapeDescription::pictureAt({PictureFormat::Wmf, starWmf()}, QRectF(1, 1, 1, 1)), turned}));
        const QString document = written(dir, QStringLiteral("star.pub"), d);
        const QString out = dir.filePath(QStringLiteral("star-png"));
        QCOMPARE(runExtract({"--quiet", "--format", "png", "--out", out, document}).exitCode, 0);
        for (const char* name : {"star-1.png", "star-2.png"}) {
            const QImage star(out + QLatin1Char('/') + QLatin1String(name));
            QVERIFY2(star.hasAlphaChannel(), name);
            QCOMPARE(qAlpha(star.pixel(star.width() / 2, star.height() / 2)), 255);
            // Between two of the star's points: what lies beneath shows.
            QCOMPARE(qAlpha(star.pixel(star.width() * 5 / 6, star.height() / 5)), 0);
        }
        // JPEG and BMP lay it on white, as before.
        const QString bmp = dir.filePath(QStringLiteral("star-bmp"));
        QCOMPARE(runExtract({"--quiet", "--format", "bmp", "--out", bmp, document}).exitCode, 0);
        const QImage flat(bmp + QStringLiteral("/star-1.bmp"));
        QCOMPARE(flat.pixel(flat.width() * 5 / 6, flat.height() / 5), qRgb(255, 255, 255));
    }

    void whiteArtIsLaidOnWhatThePageShowsBeneathIt_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("tolerance"); // JPEG's own losses, summed over the channels
        QTest::newRow("bmp") << QStringLiteral("bmp") << 0;
        QTest::newRow("jpg") << QStringLiteral("jpg") << 48;
    }
    void whiteArtIsLaidOnWhatThePageShowsBeneathIt()
    {
        QFETCH(QString, format);
        QFETCH(int, tolerance);
        QImage faint(20, 20, QImage::Format_ARGB32);
        faint.fill(Qt::transparent);
        faint.setPixel(10, 10, qRgba(200, 0, 0, 255)); // dark art: white behind it hides nothing
        const PictureDescription icon{PictureFormat::Png, whiteIcon()};
        DocumentDescription d;
        d.pages.append(PageDescription({
            ShapeDescription::plainAt(QRectF(1, 1, 3, 3)), // the writer's plain shapes are filled #4488CC
            ShapeDescription::pictureAt(icon, QRectF(1.5, 1.5, 1, 1)),
            ShapeDescription::pictureAt(icon, QRectF(5, 5, 1, 1)),
            ShapeDescription::pictureAt({PictureFormat::Png, testing::encodedImage(faint, "PNG")}, QRectF(5, 8, 1, 1)),
        }));
        d.pages.append(PageDescription({ShapeDescription::pictureAt(icon, QRectF(1, 1, 1, 1))},
                                       ShapeDescription::plainAt(QRectF(0, 0, 8.5, 11))));
        const QString document = written(dir, QStringLiteral("icons-%1.pub").arg(format), d);
        const QString out = dir.filePath(QStringLiteral("icons-") + format);
        QCOMPARE(runExtract({"--quiet", "--out", out, "--format", format, document}).exitCode, 0);
        auto corner = [&](int number) {
            return QImage(QStringLiteral("%1/icons-%2-%3.%2").arg(out, format).arg(number)).pixelColor(1, 1);
        };
        auto near = [&](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
                <= tolerance;
        };
        const QColor band(0x44, 0x88, 0xCC);
        QVERIFY2(near(corner(2), band), qPrintable(corner(2).name()));      // on the shape beneath it
        QVERIFY2(near(corner(3), Qt::black), qPrintable(corner(3).name())); // on nothing the document names
        QVERIFY2(near(corner(4), Qt::white), qPrintable(corner(4).name())); // art white does not hide
        QVERIFY2(near(corner(5), band), qPrintable(corner(5).name()));      // on the page's background colour
        // The art itself stays white.
        const QImage shown(QStringLiteral("%1/icons-%2-2.%2").arg(out, format));
        QVERIFY(near(shown.pixelColor(shown.width() / 2, shown.height() / 2), Qt::white));
    }

    void picturesInTheScratchAreaAreToldAndWrittenWhenAsked()
    {
        QImage green(24, 16, QImage::Format_RGB32);
        green.fill(Qt::darkGreen);
        const PictureDescription picture{PictureFormat::Png, testing::encodedImage(green, "PNG")};
        DocumentDescription d;
        d.pages.append(PageDescription({ShapeDescription::pictureAt(picture, QRectF(1, 1, 1.5, 1))}));
        d.scratchArea = {ShapeDescription::textBoxAt(QStringLiteral("notes"), QRectF(-3, 1, 2, 1)),
                         ShapeDescription::pictureAt(picture, QRectF(9, 2, 1.5, 1))};
        const QString document = written(dir, QStringLiteral("scratch.pub"), d);

        // Not written by default, but counted.
        const QString plain = dir.filePath(QStringLiteral("scratch-plain"));
        const ExtractOutcome run = runExtract({"--quiet", "--json", "--out", plain, document});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QDir(plain).entryList(QDir::Files), QStringList{"scratch-1.jpg"});
        const QJsonObject summary = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(summary.value("pictures_in_scratch_area").toInt(), 1);

        // Listed, the scratch area shown as such, numbered after the pages' shapes.
        const ExtractOutcome list = runExtract({"--list-pictures", document});
        QVERIFY2(list.out.contains("scratch    3  picture-frame"), list.out.constData());

        // Written when asked for, after the pages' shapes.
        const QString all = dir.filePath(QStringLiteral("scratch-all")),
                      manifest = dir.filePath(QStringLiteral("scratch.jsonl"));
        QCOMPARE(runExtract({"--quiet", "--scratch-area", "--manifest", manifest, "--out", all, document}).exitCode, 0);
        QCOMPARE(QDir(all).entryList(QDir::Files), (QStringList{"scratch-1.jpg", "scratch-3.jpg"}));
        const QList<QJsonObject> lines = manifestLines(manifest);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).value("page").toInt(), 1);
        QVERIFY(!lines.at(0).contains("scratch_area"));
        QVERIFY(lines.at(1).value("page").isNull());
        QCOMPARE(lines.at(1).value("scratch_area").toBool(), true);

        // The window walks the pages alone.
        QTemporaryDir window;
        const EngineRunResult walked = runDocument(document, window.path());
        QVERIFY(walked.reports.isEmpty());
        QCOMPARE(QDir(window.path()).entryList(QDir::Files), QStringList{"scratch-1.jpg"});
    }
};

QTEST_GUILESS_MAIN(TestPicturesAsShown)
#include "test_pictures_as_shown.moc"
