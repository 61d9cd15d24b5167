// glintmark-extract's own outputs: pictures as stored and as PNG, each
// picture once, the manifest of placements, lists of documents and the
// report page.
#include "cli/extract_command.h"
#include "publisher_document.h"
#include "sample_documents.h"
#include "support/engine_run.h"
#include "support/extract_run.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <QtTest>
#include <zlib.h>

using namespace glintmark;
using namespace glintmark::pubwriter;

namespace {

using Outcome = testing::ExtractOutcome;
Outcome extract(const QStringList& arguments, const QByteArray& input = {})
{
    return testing::runExtract(arguments, input);
}

// Opaque red on the left half, see-through on the right.
QImage halfTransparent()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    // A new QImage holds whatever was in memory, so it is cleared first; columns 20 to 39 then
    // keep alpha 0. The loops paint 20 × 20 = 400 opaque pixels, the number the browser check in
    // reportShowsEveryPicture counts on.
    image.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
    return image;
}

// Made once and shared, as several tests compare written files or a digest with exactly these
// bytes. Its 64 × 48 pixels are also relied on by number, in the manifest check, the resolution
// columns and the size filter.
const QByteArray photo = landscapePhotoJpeg(64, 48, 7);

// Page 1: a JPEG, a PNG with transparency, a metafile, a bitmap; page 2: one
// logo placed five times.
DocumentDescription outputsDocument()
{
    DocumentDescription d;
    const QByteArray dib = testing::encodedImage(testing::quadrantImage(16, 8, qRgb(0, 200, 0)), "BMP").mid(14);
    d.pages.append(PageDescription({
        ShapeDescription::pictureAt({PictureFormat::Jpeg, photo}, QRectF(1, 1, 2, 1.5)),
        ShapeDescription::pictureAt({PictureFormat::Png, testing::encodedImage(halfTransparent(), "PNG")},
                                    QRectF(4, 1, 2, 1)),
        ShapeDescription::pictureAt({PictureFormat::Wmf, starWmf()}, QRectF(1, 4, 1, 1)),
        ShapeDescription::pictureAt({PictureFormat::Dib, dib}, QRectF(3, 4, 2, 1)),
    }));
    QList<ShapeDescription> logos;
    for (int i = 0; i < 5; ++i)
        logos.append(
            ShapeDescription::pictureAt({PictureFormat::Png, patternPng(30, 30, 3)}, QRectF(0.5 + i * 1.5, 2, 1, 1)));
    d.pages.append(PageDescription(logos));
    return d;
}

QString writeDocument(const QString& folder, const QString& name, const DocumentDescription& d)
{
    return writePublisherDocumentTo(QDir(folder).filePath(name), d);
}

// A 1-bit grey PNG of the given size whose rows are all black: tiny as a
// file, however large it says it is.
QByteArray blankPng(quint32 width, quint32 height)
{
    // Builds one PNG chunk: a big-endian length, the four-letter type, the data and a CRC. The
    // length counts the data alone while the CRC covers type and data, so IEND with no data has
    // length 0 and still takes 12 bytes.
    auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray c(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(data.size()), c.data());
        const QByteArray body = QByteArray(type) + data;
        QByteArray crc(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(::crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                              crc.data());
        return c + body + crc;
    };
    // IHDR is 13 bytes: width in bytes 0 to 3, height in 4 to 7, then five one-byte fields. Only
    // the bit depth needs setting; the zeros already there choose grey, the standard compression
    // and filter methods, and no interlacing.
    QByteArray header(13, 0);
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 1; // bits per sample; grey, no interlace
    z_stream z{};
    deflateInit(&z, 9);
    // One filter byte, then eight pixels to a byte, rounded up. For a width of 60000 that is 7500
    // + 1 = 7501 bytes, and 60000 such rows come to about 450 million bytes, which is why a single
    // row is fed to zlib again and again instead of building them all in memory.
    const QByteArray row((width + 7) / 8 + 1, 0);
    QByteArray packed;
    char buffer[1 << 16];
    // Runs height + 1 times: the last turn has no input and asks for Z_FINISH, which writes out
    // what zlib still holds and the end of the stream. Stopping at height would leave the
    // compressed data cut short.
    for (quint32 y = 0; y <= height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = y < height ? uInt(row.size()) : 0;
        // A completely filled buffer means zlib may have more to give, so the step repeats until
        // some room is left over. By then the row has been taken in whole and next_in can be set
        // for the next one.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            packed.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // IDAT is wrapped only now, since its length and CRC need the complete compressed data.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

// A manifest's picture lines (each document's closing line left out).
QList<QJsonObject> jsonLines(const QByteArray& text)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : text.split('\n'))
        if (const QJsonObject o = QJsonDocument::fromJson(line).object(); !o.isEmpty() && !o.contains("document_end"))
            lines.append(o);
    return lines;
}

// A file that is missing or cannot be opened reads as empty, so comparing the result with known
// content is also the check that the file exists.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestExtractOutputs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without --unique each placement gets its own file, so the logo placed five times is written
    // as art-5.png to art-9.png. The extensions follow the stored formats, as "original" converts
    // nothing.
    void picturesAsStored()
    {
        QTemporaryDir work;
        const QString doc = writeDocument(work.path(), QStringLiteral("art.pub"), outputsDocument());
        const QString out = work.filePath(QStringLiteral("out"));
        const Outcome o = extract({"--format", "original", "--out", out, doc});
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{"art-1.jpg", "art-2.png", "art-3.wmf", "art-4.bmp", "art-5.png", "art-6.png", "art-7.png",
                              "art-8.png", "art-9.png"}));
        QCOMPARE(fileBytes(QDir(out).filePath("art-1.jpg")), photo); // the same JPEG, byte for byte
        QImage bitmap(QDir(out).filePath("art-4.bmp"));              // a bitmap given its file header
        QCOMPARE(bitmap.size(), QSize(16, 8));
        QCOMPARE(bitmap.pixel(1, 1), qRgb(255, 0, 0));
        // The metafile opens elsewhere, at its placed size (one inch).
        const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
        // QSKIP leaves the function here. The checks of names, JPEG bytes and bitmap above have
        // run by then, so a machine without ImageMagick loses only the metafile check.
        if (identify.isEmpty())
            QSKIP("ImageMagick is not here to open the metafile");
        QProcess im;
        // Asks for width, height and horizontal resolution, separated by spaces. Width divided by
        // resolution is the size in inches: 96 pixels at 96 per inch give 1.0, the width
        // outputsDocument placed the metafile at.
        im.start(identify, {"-format", "%w %h %x", QDir(out).filePath("art-3.wmf")});
        QVERIFY(im.waitForFinished(60000));
        const QString said = QString::fromUtf8(im.readAllStandardOutput());
        QVERIFY2(im.exitCode() == 0 && !said.isEmpty(), qPrintable(QString::fromUtf8(im.readAllStandardError())));
        const QStringList parts = said.split(QLatin1Char(' '));
        // A tenth either way allows for rounding to whole pixels. At least three parts are asked
        // for, not exactly three, so further words after the resolution do no harm.
        QVERIFY2(parts.size() >= 3 && parts.at(0).toDouble() / parts.at(2).toDouble() > 0.9
                     && parts.at(0).toDouble() / parts.at(2).toDouble() < 1.1,
                 qPrintable(said));
    }

    void pngKeepsTransparency()
    {
        QTemporaryDir work;
        const QString doc = writeDocument(work.path(), QStringLiteral("art.pub"), outputsDocument());
        const Outcome o = extract({"--format", "png", "--out", work.path(), doc});
        QCOMPARE(o.exitCode, 0);
        // The samples lie two pixels in from the left and from the right edge, the right one
        // measured from the width of the file as written. The mask on the second check drops the
        // alpha byte, leaving 0xFF0000 for pure red.
        const QImage png(work.filePath("art-2.png"));
        QVERIFY(png.hasAlphaChannel());
        QCOMPARE(qAlpha(png.pixel(2, 2)), 255);
        QCOMPARE(png.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(qAlpha(png.pixel(png.width() - 2, 2)), 0);
        // The same picture as a JPEG lies on white.
        const Outcome j = extract({"--format", "jpg", "--out", work.path(), doc});
        QCOMPARE(j.exitCode, 0);
        const QImage jpeg(work.filePath("art-2.jpg"));
        // JPEG has no alpha channel, so the see-through half has to become some colour. The check
        // asks for more than 240 instead of 255 because JPEG is lossy and white may come back
        // slightly off.
        QVERIFY(qGray(jpeg.pixel(jpeg.width() - 2, 2)) > 240);
    }

    // Five placements of one picture: one file, five manifest lines, each
    // where the writer put it.
    void uniqueWithManifest()
    {
        QTemporaryDir work;
        const QString doc = writeDocument(work.path(), QStringLiteral("art.pub"), outputsDocument());
        const QString out = work.filePath(QStringLiteral("out"));
        const Outcome o = extract({"--format", "original", "--unique", "--json", "--manifest",
                                   work.filePath("run.jsonl"), "--out", out, doc});
        QCOMPARE(o.exitCode, 0);
        // Unlike in picturesAsStored, the list ends at art-5.png: the second to fifth placements
        // of the logo write no file. The summary agrees, with 5 written and 4 repeated making the
        // 9 manifest lines.
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{"art-1.jpg", "art-2.png", "art-3.wmf", "art-4.bmp", "art-5.png"}));
        const QJsonObject summary = QJsonDocument::fromJson(o.out).object();
        QCOMPARE(summary.value("pictures_written").toInt(), 5);
        QCOMPARE(summary.value("pictures_repeated").toInt(), 4);
        const QList<QJsonObject> lines = jsonLines(fileBytes(work.filePath("run.jsonl")));
        QCOMPARE(lines.size(), 9);
        QByteArray firstDigest;
        for (int i = 0; i < 5; ++i) {
            // The first four lines belong to page 1, so the logo's lines are 4 to 8 and its
            // numbers 5 to 9. A repeat keeps its own number in the manifest but names the file of
            // the first placement.
            const QJsonObject line = lines.at(4 + i);
            QCOMPARE(line.value("page").toInt(), 2);
            QCOMPARE(line.value("number").toInt(), 5 + i);
            QCOMPARE(QFileInfo(line.value("file").toString()).fileName(), QStringLiteral("art-5.png"));
            QCOMPARE(line.value("repeat").toBool(), i > 0);
            QCOMPARE(line.value("kind").toString(), QStringLiteral("picture frame"));
            QCOMPARE(line.value("stored_format").toString(), QStringLiteral("PNG"));
            const QJsonObject placed = line.value("placed_points").toObject();
            // The writer takes inches and the manifest gives points, 72 to the inch. The third
            // logo, i = 2, lies at 0.5 + 3 = 3.5 inches, so its x must be 252; y is 2 inches, 144
            // points.
            QCOMPARE(placed.value("x").toDouble(), (0.5 + i * 1.5) * 72);
            QCOMPARE(placed.value("y").toDouble(), 144.0);
            QCOMPARE(placed.value("width").toDouble(), 72.0);
            QCOMPARE(placed.value("height").toDouble(), 72.0);
            QCOMPARE(line.value("sha256").toString().size(), 64);
            if (i == 0)
                firstDigest = line.value("sha256").toString().toLatin1();
            // The first placement sets the digest and the other four have to match it. A SHA-256
            // is 32 bytes, hence the 64 hexadecimal digits asked for above.
            QCOMPARE(line.value("sha256").toString().toLatin1(), firstDigest);
        }
        const QJsonObject jpeg = lines.at(0);
        // The digest is that of the picture's stored bytes, so it can be worked out here from the
        // photo that went into the document.
        QCOMPARE(jpeg.value("sha256").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(photo, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(jpeg.value("pixels").toObject().value("width").toInt(), 64);
        // isNull() is true only for a field that is there and holds null; a field left out reads
        // as undefined and would fail. So this also checks that the manifest writes the field. The
        // other isNull() checks in these tests work the same way.
        QVERIFY(jpeg.value("inline").isNull());
    }

    // Lists first and extracts afterwards, so the missing output folder can only be the listing's
    // doing. The manifest of the real run then serves as the expected content of the table, row by
    // row.
    void listPicturesWritesNothing()
    {
        QTemporaryDir work;
        const QString doc = writeDocument(work.path(), QStringLiteral("art.pub"), outputsDocument());
        const QString out = work.filePath(QStringLiteral("out"));
        const Outcome listed = extract({"--list-pictures", "--out", out, doc});
        QCOMPARE(listed.exitCode, 0);
        QVERIFY(!QFileInfo::exists(out)); // not even the folder
        const Outcome run = extract({"--manifest", work.filePath("m.jsonl"), "--out", out, doc});
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> placements = jsonLines(fileBytes(work.filePath("m.jsonl")));

        // One row per picture a run writes, with what the manifest says of it.
        QStringList rows = QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The two takeFirst() calls check the heading and the rule under it and also remove them,
        // so that row i below matches manifest line i.
        QVERIFY(rows.takeFirst().startsWith(QLatin1String("page  num  kind")));
        QVERIFY(rows.takeFirst().startsWith(QLatin1String("-----")));
        QCOMPARE(rows.size(), placements.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // simplified() reduces the padding between columns to single spaces, which makes the
            // split give one entry per column. That works only while no column holds a space,
            // hence the hyphens: "picture frame" in the manifest is picture-frame here.
            const QStringList c = rows.at(i).simplified().split(QLatin1Char(' '));
            const QJsonObject p = placements.at(i);
            QCOMPARE(c.value(0).toInt(), p.value("page").toInt());
            QCOMPARE(c.value(1).toInt(), p.value("number").toInt());
            QCOMPARE(c.value(2), p.value("kind").toString().replace(' ', '-'));
            QCOMPARE(c.value(3), p.value("stored_format").toString().toLower().replace(' ', '-'));
            QCOMPARE(c.value(4).toInt(), p.value("pixels").toObject().value("width").toInt());
            QCOMPARE(c.value(5).toInt(), p.value("pixels").toObject().value("height").toInt());
            QCOMPARE(c.value(6).toDouble(), p.value("placed_points").toObject().value("width").toDouble());
            // Columns 10 to 13 carry what the document says of a picture: where it came from, its
            // inserted name, its alternative text and the shape's name. outputsDocument sets none
            // of them, so each shows a hyphen and the path follows as column 14.
            QCOMPARE(c.mid(10, 4), QStringList(4, QStringLiteral("-"))); // the document names none
            QCOMPARE(c.value(14), QDir::toNativeSeparators(doc));
        }
        // The photo: 64 × 48 pixels over 2 × 1.5 inches.
        QCOMPARE(rows.first().simplified().section(' ', 8, 9), QStringLiteral("32 32"));
        // Border art's stored format is one word in its column, as every other.
        ShapeDescription bordered = ShapeDescription::textBoxAt(QStringLiteral("Certificate"), QRectF(1, 1, 2, 1));
        bordered.borderTile = starWmf();
        bordered.borderPoints = 18;
        DocumentDescription border;
        border.pages.append(PageDescription({bordered}));
        const Outcome borderListed
            = extract({"--list-pictures", writeDocument(work.path(), QStringLiteral("border.pub"), border)});
        const QStringList borderRows = QString::fromUtf8(borderListed.out).split('\n', Qt::SkipEmptyParts);
        // Heading, rule and one row: the text box adds no row of its own, only its border picture
        // does.
        QCOMPARE(borderRows.size(), 3);
        QCOMPARE(borderRows.at(2).simplified().split(' ').mid(2, 2), (QStringList{"border", "border-art"}));
    }

    // A picture past the size limits is one picture lost: the pictures
    // after it are written, it has its own manifest line, every count
    // agrees, and as stored its bytes are written whatever size they claim.
    void aPictureTooLargeCostsOnlyItself_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("notWritten");
        QTest::newRow("drawn") << QStringList{"--format", "jpg"} << 2 << 1;
        QTest::newRow("as stored") << QStringList{"--format", "original"} << 3 << 0;
    }
    void aPictureTooLargeCostsOnlyItself()
    {
        QFETCH(QStringList, options);
        QFETCH(int, written);
        QFETCH(int, notWritten);
        QTemporaryDir work;
        DocumentDescription d;
        d.pages.append(PageDescription({
            ShapeDescription::pictureAt({PictureFormat::Png, testing::encodedImage(halfTransparent(), "PNG")},
                                        QRectF(1, 1, 2, 1)),
            ShapeDescription::pictureAt({PictureFormat::Png, blankPng(60000, 60000)}, QRectF(1, 3, 2, 2)),
            ShapeDescription::pictureAt({PictureFormat::Jpeg, photo}, QRectF(1, 6, 2, 1.5)),
        }));
        const QString doc = writeDocument(work.path(), QStringLiteral("huge.pub"), d);
        const QString out = work.filePath(QStringLiteral("out"));
        const QString manifest = work.filePath(QStringLiteral("m.jsonl"));
        const Outcome run = extract(options + QStringList{"--json", "--manifest", manifest, "--out", out, doc});
        QCOMPARE(run.exitCode, notWritten > 0 ? 1 : 0);
        const QJsonObject summary = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(summary.value("pictures_written").toInt(), written);
        QCOMPARE(summary.value("pictures_not_written").toInt(), notWritten);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), written);
        QVERIFY(QFileInfo::exists(QDir(out).filePath(QStringLiteral("huge-3.jpg"))));
        const QList<QJsonObject> lines = jsonLines(fileBytes(manifest));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1).value("number").toInt(), 2);
        QCOMPARE(lines.at(1).value("file").isNull(), notWritten > 0);
        QCOMPARE(lines.at(1).value("error").toString().contains("past the limit"), notWritten > 0);
        if (notWritten > 0) {
            QCOMPARE(run.err.count('\n'), 1); // one line for the document
            QVERIFY2(run.err.contains("1 of 3 pictures could not be written: the picture is too large to draw"),
                     run.err.constData());
            // Listed in its place, with the document's line counting the same.
            const Outcome listed = extract({"--list-pictures", doc});
            QCOMPARE(listed.exitCode, 1);
            const QStringList rows = QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(rows.size(), 2 + 3);
            // The lost one with what its file says of it: kind, format, declared size.
            QCOMPARE(rows.at(3).simplified().section(' ', 1, 5), QStringLiteral("2 picture-frame png 60000 60000"));
            QVERIFY2(listed.err.contains("1 of 3 pictures"), listed.err.constData());
        }
    }

    // What the document says of each picture reaches the manifest: the name
    // it was inserted with, from a file or the web, its alternative text,
    // the shape's name; nothing where the document says nothing.
    void theManifestSaysWhatTheDocumentSaysOfAPicture()
    {
        QTemporaryDir work;
        DocumentDescription d;
        ShapeDescription logo = ShapeDescription::pictureAt({PictureFormat::Jpeg, photo}, QRectF(1, 1, 2, 1.5));
        logo.insertedName = QStringLiteral("Perfect 32 Dental Care LOGO");
        logo.altText = QStringLiteral("Image result for dental care");
        logo.shapeName = QStringLiteral("Logo");
        ShapeDescription web = ShapeDescription::pictureAt(
            {PictureFormat::Png, testing::encodedImage(halfTransparent(), "PNG")}, QRectF(4, 1, 2, 1));
        web.insertedName = QStringLiteral("https://upload.example.org/600px-Heriot-Watt_University_logo.png");
        web.insertedFromWeb = true;
        d.pages.append(PageDescription(
            {logo, web, ShapeDescription::pictureAt({PictureFormat::Jpeg, photo}, QRectF(1, 4, 1, 1))}));
        const QString doc = writeDocument(work.path(), QStringLiteral("named.pub"), d);
        const QString manifest = work.filePath(QStringLiteral("m.jsonl"));
        const Outcome run = extract({"--manifest", manifest, "--out", work.filePath("out"), doc});
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(fileBytes(manifest));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).value("inserted_name").toString(), logo.insertedName);
        QCOMPARE(lines.at(0).value("inserted_from").toString(), QStringLiteral("file"));
        QCOMPARE(lines.at(0).value("alt_text").toString(), logo.altText);
        QCOMPARE(lines.at(0).value("shape_name").toString(), QStringLiteral("Logo"));
        QCOMPARE(lines.at(1).value("inserted_name").toString(), web.insertedName);
        QCOMPARE(lines.at(1).value("inserted_from").toString(), QStringLiteral("web"));
        QVERIFY(lines.at(1).value("alt_text").isNull());
        for (const char* field : {"inserted_name", "inserted_from", "alt_text", "shape_name"})
            QVERIFY2(lines.at(2).value(field).isNull(), field);
        // --list-pictures says the same, in columns.
        const Outcome listed = extract({"--list-pictures", doc});
        const QStringList rows = QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 2 + 3);
        QVERIFY2(
            rows.at(2).contains(R"(  file  "Perfect 32 Dental Care LOGO"  "Image result for dental care"  Logo  )"),
            qPrintable(rows.at(2)));
        QVERIFY2(rows.at(3).contains("  web   " + web.insertedName + "  -  -  "), qPrintable(rows.at(3)));
    }

    // --names inserted: each picture under the name it was inserted with,
    // made safe, two of one name told apart; one the document does not name
    // keeps its number name; with --keep-folders, a folder per document.
    void picturesNamedAsInserted()
    {
        QTemporaryDir work;
        DocumentDescription d;
        ShapeDescription logo = ShapeDescription::pictureAt({PictureFormat::Jpeg, photo}, QRectF(1, 1, 2, 1.5));
        logo.insertedName = QStringLiteral("C:\\Users\\ann\\Pictures\\Perfect 32 Dental Care LOGO.jpg");
        ShapeDescription again = logo;
        again.insertedName = QStringLiteral("perfect 32 dental care logo.JPG");
        ShapeDescription web = ShapeDescription::pictureAt(
            {PictureFormat::Png, testing::encodedImage(halfTransparent(), "PNG")}, QRectF(4, 1, 2, 1));
        web.insertedName = QStringLiteral("https://upload.example.org/600px-Heriot%20Watt:logo.png?width=600");
        web.insertedFromWeb = true;
        d.pages.append(PageDescription(
            {logo, web, again, ShapeDescription::pictureAt({PictureFormat::Jpeg, photo}, QRectF(1, 4, 1, 1))}));
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("in")));
        const QString doc = writeDocument(work.filePath("in"), QStringLiteral("named.pub"), d);
        const Outcome run = extract({"--names", "inserted", "--out", work.filePath("out"), doc});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(QDir(work.filePath("out")).entryList(QDir::Files, QDir::Name),
                 (QStringList{"600px-Heriot Watt_logo.jpg", "Perfect 32 Dental Care LOGO.jpg", "named-4.jpg",
                              "perfect 32 dental care logo (2).jpg"}));
        const Outcome kept = extract({"--names=inserted", "--keep-folders", "--format", "png", "--out",
                                      work.filePath("kept"), work.filePath("in")});
        QCOMPARE(kept.exitCode, 0);
        QVERIFY(QFile::exists(work.filePath("kept/named/Perfect 32 Dental Care LOGO.png")));
        QVERIFY(QFile::exists(work.filePath("kept/named/named-4.png")));
        QCOMPARE(extract({"--names", "title", doc}).exitCode, 2);
    }

    // A picture the document only links to is read from its file where a
    // file of its name lies beside the document (its name in another case
    // too), said so in the manifest; otherwise it is lost, with the stored path.
    void linkedPicturesAreReadFromBesideTheDocument()
    {
        QTemporaryDir work;
        DocumentDescription d;
        // The picture data is empty: a linked picture has only the path set in insertedName. The
        // second shape is a copy, so it is linked as well, and only its path differs.
        ShapeDescription found = ShapeDescription::pictureAt({PictureFormat::Jpeg, {}}, QRectF(1, 1, 2, 1.5));
        found.insertedName = QStringLiteral("C:\\Users\\ann\\Pictures\\Shop Front.JPG");
        found.linked = true;
        ShapeDescription missing = found;
        missing.insertedName = QStringLiteral("C:\\Users\\ann\\Pictures\\gone.png");
        d.pages.append(PageDescription({found, missing}));
        const QString doc = writeDocument(work.path(), QStringLiteral("linked.pub"), d);
        // Written in small letters while the document stores "Shop Front.JPG", so a search that
        // respects case would miss it on a case-sensitive file system.
        QFile beside(work.filePath(QStringLiteral("shop front.jpg")));
        QVERIFY(beside.open(QIODevice::WriteOnly) && beside.write(photo) == photo.size());
        beside.close();
        const QString manifest = work.filePath(QStringLiteral("m.jsonl"));
        const Outcome run
            = extract({"--manifest", manifest, "--format", "original", "--out", work.filePath("out"), doc});
        // The missing picture alone brings exit code 1; the found one is still written, under its
        // usual number name, with the bytes of the file beside the document.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(R"(links to its file ("C:\Users\ann\Pictures\gone.png"))"), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QCOMPARE(fileBytes(work.filePath(QStringLiteral("out/linked-1.jpg"))), photo);
        const QList<QJsonObject> lines = jsonLines(fileBytes(manifest));
        QCOMPARE(lines.size(), 2);
        // The manifest gives the path of the file as it is called on disk, not as the document
        // spells it. Separators are turned to "/" first so that the comparison holds on Windows
        // too.
        QCOMPARE(QDir::fromNativeSeparators(lines.at(0).value("linked_file").toString()),
                 QDir(work.path()).filePath(QStringLiteral("shop front.jpg")));
        QVERIFY(lines.at(0).value("linked").toBool());
        QVERIFY(lines.at(1).value("file").isNull());
        QVERIFY(lines.at(1).value("linked_file").isNull());
    }

    // Each row gives the options and, separately, the page range and least size they mean, from
    // which the test works out the expected files itself. A lastPage of 99 stands for no upper
    // end, as the document has two pages. "past the end" chooses nothing and must still succeed.
    void pagesAndSizeChooseThePictures_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("lastPage");
        QTest::addColumn<QSize>("least");
        QTest::newRow("page 2") << QStringList{"--pages", "2"} << 2 << 2 << QSize(0, 0);
        QTest::newRow("pages 1 to 1") << QStringList{"--pages", "1-1"} << 1 << 1 << QSize(0, 0);
        QTest::newRow("page 2 on") << QStringList{"--pages", "2-"} << 2 << 99 << QSize(0, 0);
        QTest::newRow("past the end") << QStringList{"--pages", "3-7"} << 3 << 7 << QSize(0, 0);
        QTest::newRow("at least 30 × 30") << QStringList{"--min-size", "30x30"} << 1 << 99 << QSize(30, 30);
        QTest::newRow("wide ones on page 1")
            << QStringList{"--pages", "1", "--min-size", "40x1"} << 1 << 1 << QSize(40, 1);
    }
    void pagesAndSizeChooseThePictures()
    {
        QFETCH(QStringList, options);
        QFETCH(int, firstPage);
        QFETCH(int, lastPage);
        QFETCH(QSize, least);
        QTemporaryDir work;
        const QString doc = writeDocument(work.path(), QStringLiteral("art.pub"), outputsDocument());
        const Outcome whole = extract({"--manifest", work.filePath("m.jsonl"), "--out", work.filePath("all"), doc});
        QCOMPARE(whole.exitCode, 0);
        // What a whole run wrote, narrowed by hand: the same names, as a
        // chosen page keeps its shapes' numbers.
        QStringList expected;
        int leftOut = 0;
        for (const QJsonObject& p : jsonLines(fileBytes(work.filePath("m.jsonl")))) {
            const int page = p.value("page").toInt();
            const QJsonObject pixels = p.value("pixels").toObject();
            // The page is looked at before the size, so a picture on a page not chosen is skipped
            // without being counted; pictures_left_out covers only those dropped for their size.
            // The least size is inclusive: the 30 × 30 logos pass "30x30", while the 40 × 20
            // picture fails on its height.
            if (page < firstPage || page > lastPage)
                continue;
            if (pixels.value("width").toInt() < least.width() || pixels.value("height").toInt() < least.height())
                ++leftOut;
            else
                expected.append(QFileInfo(p.value("file").toString()).fileName());
        }
        const QString out = work.filePath(QStringLiteral("some"));
        const Outcome some = extract(options + QStringList{"--json", "--out", out, doc});
        QCOMPARE(some.exitCode, 0);
        // Both lists have to be in the same order: sort() on a string list and QDir::Name both
        // compare case-sensitively.
        expected.sort();
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), expected);
        const QJsonObject summary = QJsonDocument::fromJson(some.out).object();
        QCOMPARE(summary.value("pictures_written").toInt(), int(expected.size()));
        QCOMPARE(summary.value("pictures_left_out").toInt(), leftOut);
    }

    // The two rows cover both separators and both places a list can come from. In each, a further
    // document is named directly on the command line and has to join those from the list.
    void documentsFromAList_data()
    {
        QTest::addColumn<bool>("nul");
        QTest::addColumn<bool>("fromStandardInput");
        QTest::newRow("lines in a file") << false << false;
        QTest::newRow("NUL-separated on standard input") << true << true;
    }
    void documentsFromAList()
    {
        QFETCH(bool, nul);
        QFETCH(bool, fromStandardInput);
        QTemporaryDir work;
        const QString first = writeDocument(work.path(), QStringLiteral("one.pub"), outputsDocument());
        const QString second = writeDocument(work.path(), QStringLiteral("two with\nnewline.pub"), outputsDocument());
        const QString third = writeDocument(work.path(), QStringLiteral("three.pub"), outputsDocument());
        // The line-separated list ends its name with a carriage return and a newline and then has
        // an empty line. Neither may matter: a carriage return left on the name would make it a
        // file that does not exist. The name with a newline goes only into the NUL-separated list.
        QByteArray list;
        if (nul)
            list = QFile::encodeName(first) + '\0' + QFile::encodeName(second) + '\0';
        else
            list = QFile::encodeName(first) + "\r\n\n";
        QStringList arguments{"--list", "--files-from"};
        arguments << (fromStandardInput ? QStringLiteral("-") : work.filePath("list.txt"));
        if (nul)
            arguments << "--null";
        arguments << third;
        if (!fromStandardInput) {
            // The inner block closes the file before the tool starts, so the list is on disk in
            // full when it is read.
            QFile file(work.filePath("list.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(list);
        }
        const Outcome o = extract(arguments, fromStandardInput ? list : QByteArray());
        QCOMPARE(o.exitCode, 0);
        // With --null the list is written as it was read: NUL after each
        // name, so that a name holding a newline comes back whole.
        const QStringList listed = QString::fromUtf8(o.out).split(QLatin1Char(nul ? '\0' : '\n'), Qt::SkipEmptyParts);
        // With NUL: two names from the list and one argument, three in all. With lines: one name
        // from the list and one argument, two; an empty line taken for a name would upset this.
        QCOMPARE(listed.size(), nul ? 3 : 2);
        QVERIFY(listed.contains(first) && listed.contains(third));
        if (nul) // a name no line-by-line list can carry
            QVERIFY(listed.contains(second));
    }

    // A message about a document is one line, whatever its name holds.
    void aNameWithANewlineIsToldOnOneLine()
    {
        QTemporaryDir work;
        const QString name = work.filePath(QStringLiteral("bad\nname.pub"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a document");
        file.close();
        // The folder is given instead of the file, so the tool finds the oddly named document by
        // itself. The newline in the name has to appear as a backslash and an n in the message,
        // leaving the one real newline at its end.
        const Outcome o = extract({"--out", work.filePath("out"), work.path()});
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY2(o.err.contains("bad\\nname.pub: not a Publisher document"), o.err.constData());
    }

    // Each row holds the complete message expected after the program's name. A list that cannot be
    // used ends in exit code 2, unlike a damaged document, which gives 1.
    void aListThatCannotBeReadIsBadUsage_data()
    {
        QTest::addColumn<QString>("listFile"); // "-": standard input
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("missing") << "/nonexistent/list.txt" << QByteArray()
                                 << QByteArray("/nonexistent/list.txt: cannot read the list of documents\n");
        // The length is given because a QByteArray made from a plain literal would stop at the
        // first NUL. It counts 5 + 1 + 5 + 1 = 12: two names, the NUL and the newline.
        QTest::newRow("NUL-separated without --null") << "-" << QByteArray("a.pub\0b.pub\n", 12)
                                                      << QByteArray("-: the list of documents holds NUL characters "
                                                                    "(add --null to read it as find -print0 writes "
                                                                    "it)\n");
    }
    void aListThatCannotBeReadIsBadUsage()
    {
        QFETCH(QString, listFile);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, said);
        const Outcome o = extract({"--files-from", listFile}, input);
        QCOMPARE(o.exitCode, 2);
        QCOMPARE(o.err, "glintmark-extract: " + said); // one line, nothing of a library's
    }

    // A document whose sector table is gone: its pictures come back as
    // stored, and it still counts as failed.
    void salvageRecoversWholePictures()
    {
        QTemporaryDir work;
        QByteArray file = writePublisherDocument(outputsDocument());
        // These are fields of the compound file header, little-endian: at 0x1E the sector size as
        // a power of two, at 0x4C the number of the first sector of the allocation table.
        const int sectorShift = qFromLittleEndian<quint16>(file.constData() + 0x1E);
        const quint32 fatSector = qFromLittleEndian<quint32>(file.constData() + 0x4C);
        // Sector 0 starts after the header, which takes up one sector's space, hence the + 1. With
        // a shift of 9, sector 0 starts at byte 512, and 512 bytes are set to zero.
        const qsizetype at = (qsizetype(fatSector) + 1) << sectorShift;
        std::fill(file.begin() + at, file.begin() + at + (qsizetype(1) << sectorShift), '\0');
        const QString doc = work.filePath(QStringLiteral("broken.pub"));
        QFile out(doc);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();

        // The same document without --salvage comes first: it fails, writes nothing and does not
        // speak of recovery. What the next run finds is therefore due to the option alone.
        const Outcome plain = extract({"--out", work.filePath("plain"), doc});
        QCOMPARE(plain.exitCode, 1);
        QVERIFY(!plain.err.contains("recovered"));
        QVERIFY(QDir(work.filePath("plain")).entryList(QDir::Files).isEmpty());

        const Outcome o
            = extract({"--salvage", "--manifest", work.filePath("m.jsonl"), "--out", work.filePath("saved"), doc});
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.err.count('\n'), 1); // one line for the document
        QVERIFY2(o.err.contains(": damaged: ") && o.err.contains("; 5 pictures recovered (error "), o.err.constData());
        const QStringList files = QDir(work.filePath("saved")).entryList(QDir::Files);
        // Five files, not nine: salvage finds pictures, not their placements, so the logo comes
        // back once. The formats are the stored ones although no --format is given, and the word
        // "salvaged" in the names sets these files apart from those of a normal run.
        QCOMPARE(files,
                 (QStringList{"broken-salvaged-1.jpg", "broken-salvaged-2.png", "broken-salvaged-3.wmf",
                              "broken-salvaged-4.bmp", "broken-salvaged-5.png"}));
        QCOMPARE(fileBytes(work.filePath("saved/broken-salvaged-1.jpg")), photo);
        const QList<QJsonObject> lines = jsonLines(fileBytes(work.filePath("m.jsonl")));
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.first().value("salvaged").toBool());
        QCOMPARE(lines.first().value("kind").toString(), QStringLiteral("recovered"));
    }

    // Bytes that look like a whole JPEG, with a block of the file lost in
    // them (a sector out of place): not recovered, as it does not decode whole.
    void salvageKeepsOnlyPicturesThatDecodeWhole()
    {
        QTemporaryDir work;
        const QByteArray large = landscapePhotoJpeg(320, 240, 3);
        DocumentDescription d;
        d.pages.append(
            PageDescription({ShapeDescription::pictureAt({PictureFormat::Jpeg, photo}, QRectF(1, 1, 2, 1)),
                             ShapeDescription::pictureAt({PictureFormat::Jpeg, large}, QRectF(1, 3, 4, 3))}));
        QByteArray file = writePublisherDocument(d);
        const int sectorShift = qFromLittleEndian<quint16>(file.constData() + 0x1E);
        const quint32 fatSector = qFromLittleEndian<quint32>(file.constData() + 0x4C);
        const qsizetype fat = (qsizetype(fatSector) + 1) << sectorShift;
        std::fill(file.begin() + fat, file.begin() + fat + (qsizetype(1) << sectorShift), '\0');
        // Searching for the whole JPEG also proves that the writer stored it in one unbroken run,
        // which the damage below depends on. The search has to come before the bytes are changed.
        const qsizetype at = file.indexOf(large);
        QVERIFY(at > 0);
        // Overwrites 512 bytes from the middle on, leaving the JPEG's beginning and end as they
        // were. A search that looks only for the start and end markers would still take it for a
        // picture.
        std::fill(file.begin() + at + large.size() / 2, file.begin() + at + large.size() / 2 + 512, '\x55');
        const QString doc = work.filePath(QStringLiteral("broken.pub"));
        QFile out(doc);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();

        const Outcome o = extract({"--salvage", "--format", "original", "--out", work.filePath("saved"), doc});
        QCOMPARE(o.exitCode, 1);
        QVERIFY2(o.err.contains("; 1 picture recovered (error "), o.err.constData());
        // Only the small photo, which was not touched, comes back, and it takes number 1. The
        // message above says "1 picture", in the singular.
        QCOMPARE(QDir(work.filePath("saved")).entryList(QDir::Files), QStringList{"broken-salvaged-1.jpg"});
        QCOMPARE(fileBytes(work.filePath("saved/broken-salvaged-1.jpg")), photo);
    }

    // A run stopped part-way (its manifest cut inside a document's lines,
    // a file it wrote changed since) goes on with --resume: the same files
    // and the same manifest lines as one whole run.
    void resumeGoesOnWhereARunStopped()
    {
        QTemporaryDir work;
        const QString documents = work.filePath(QStringLiteral("documents"));
        QVERIFY(QDir().mkpath(documents));
        for (const char* name : {"a.pub", "b.pub", "c.pub", "d.pub"})
            QVERIFY(!writeDocument(documents, QString::fromLatin1(name), outputsDocument()).isEmpty());
        const auto run = [&](const QString& name, const QStringList& options) {
            return extract(options + QStringList{"--format", "png", "--out", work.filePath(name), documents});
        };
        QCOMPARE(run("uncut", {"--manifest", work.filePath("uncut.jsonl")}).exitCode, 0);
        QCOMPARE(run("stopped", {"--manifest", work.filePath("stopped.jsonl")}).exitCode, 0);

        // As a run killed in c.pub leaves it: b.pub whole, c.pub's lines cut
        // (the last one half written), d.pub never begun; a.pub's first file
        // changed since.
        const QList<QByteArray> lines = fileBytes(work.filePath("stopped.jsonl")).split('\n');
        QByteArray cut;
        int cLines = 0;
        for (const QByteArray& line : lines) {
            if (line.contains("d.pub") || (line.contains("c.pub") && ++cLines > 3))
                break;
            cut += line + '\n';
        }
        cut += lines.at(cut.count('\n')).left(40);
        QFile manifest(work.filePath("stopped.jsonl"));
        QVERIFY(manifest.open(QIODevice::WriteOnly) && manifest.write(cut) == cut.size());
        manifest.close();
        for (const QString& file : QDir(work.filePath("stopped")).entryList({"c-*", "d-*"}, QDir::Files))
            QVERIFY(QFile::remove(work.filePath("stopped/" + file)));
        QFile changed(work.filePath("stopped/a-1.png"));
        QVERIFY(changed.open(QIODevice::WriteOnly) && changed.write("not the picture") > 0);
        changed.close();

        const Outcome resumed = run("stopped", {"--json", "--resume", work.filePath("stopped.jsonl")});
        QCOMPARE(resumed.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(resumed.out).object().value("documents_already_done").toInt(), 1); // b.pub
        QCOMPARE(fileBytes(work.filePath("stopped.jsonl")).replace("stopped", "RUN"),
                 fileBytes(work.filePath("uncut.jsonl")).replace("uncut", "RUN"));
        const QStringList files = QDir(work.filePath("uncut")).entryList(QDir::Files);
        QCOMPARE(QDir(work.filePath("stopped")).entryList(QDir::Files), files);
        for (const QString& file : files)
            QCOMPARE(fileBytes(work.filePath("stopped/" + file)), fileBytes(work.filePath("uncut/" + file)));
    }

    // The document's name holds the three characters that HTML treats specially, so the page is
    // right only if names are escaped. With --unique the nine placements become five embedded
    // pictures and four references to an earlier one.
    void reportShowsEveryPicture()
    {
        QTemporaryDir work;
        const QString doc = writeDocument(work.path(), QStringLiteral("art <&>.pub"), outputsDocument());
        const QString out = work.filePath(QStringLiteral("out"));
        const QString page = work.filePath(QStringLiteral("report.html"));
        const Outcome o = extract({"--format", "png", "--unique", "--report", page, "--out", out, doc});
        QCOMPARE(o.exitCode, 0);
        const QString html = QString::fromUtf8(fileBytes(page));
        QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE html>")));
        QCOMPARE(html.count(QLatin1String("<img src=\"data:image/")), 5); // every file written
        QCOMPARE(html.count(QLatin1String("the same picture as")), 4);
        QVERIFY(html.contains(QLatin1String("Page 2")));
        QVERIFY(html.contains(QLatin1String("art &lt;&amp;&gt;-1.png")));
        QVERIFY(!html.contains(QLatin1String("art <&>")));

        // In a real browser the thumbnails show: the red of the first pictures is on screen.
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("Chromium is not here to open the page");
        // A profile of its own keeps the browser away from any the user has, or has open, and it
        // is removed with the test.
        QTemporaryDir profile;
        const QString shot = work.filePath(QStringLiteral("shot.png"));
        QProcess browser;
        browser.start(chromium,
                      {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       "--user-data-dir=" + profile.path(), "--window-size=1000,800", "--screenshot=" + shot,
                       QUrl::fromLocalFile(page).toString()});
        QVERIFY(browser.waitForFinished(120000));
        const QImage screen(shot);
        // If no screenshot was made, the image is null and what the browser printed is shown as
        // the reason.
        QVERIFY2(!screen.isNull(), browser.readAllStandardError().constData());
        int red = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QRgb p = screen.pixel(x, y);
                // Adds 1 for each pixel that is clearly red. The bounds are loose because scaling
                // and drawing may change the colour a little.
                red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
            }
        QVERIFY2(red >= 400, qPrintable(QString::number(red))); // the 20 × 20 red half of the second picture, at least
    }
};

// Supplies main(), which runs the slots of the class. The include after it brings in moc's code,
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExtractOutputs)
#include "test_extract_outputs.moc"
