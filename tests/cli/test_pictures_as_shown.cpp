// Pictures as the page shows them, through glintmark-extract: a picture
// that draws nothing gives no blank file, and says so.
#include "publisher_document.h"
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

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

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

QString written(const QTemporaryDir& dir, const QString& name, const DocumentDescription& description)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(writePublisherDocument(description)) < 0)
        return {};
    return f.fileName();
}

QList<QJsonObject> manifestLines(const QString& path)
{
    QFile f(path);
    QList<QJsonObject> lines;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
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
            ShapeDescription::pictureAt({PictureFormat::Png, encoded(red, "PNG")}, QRectF(1, 1, 1.5, 1)),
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

        // Listed with the reason; a resumed run finds the document done.
        const ExtractOutcome list = runExtract({"--list-pictures", document});
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.out.count("+empty"), 2);
        const ExtractOutcome resumed = runExtract(
            {"--quiet", "--json", "--out", out, "--resume", manifest, "--format", "bmp", document, another});
        QCOMPARE(QJsonDocument::fromJson(resumed.out).object().value("documents_already_done").toInt(), 1);

        // As stored, the metafile's own bytes are written.
        const QString originals = dir.filePath(QStringLiteral("originals"));
        QCOMPARE(runExtract({"--quiet", "--out", originals, "--format", "original", document}).exitCode, 0);
        QVERIFY(QFile::exists(originals + QStringLiteral("/blank-2.emf")));
    }
};

QTEST_GUILESS_MAIN(TestPicturesAsShown)
#include "test_pictures_as_shown.moc"
