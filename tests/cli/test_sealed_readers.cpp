// Readers read many documents each, so nothing may pass from one document
// to the next through them, nothing of the program's may reach them, and an
// interrupted run waits for none of them.
#include "publisher_document.h"
#include "support/engine_run.h"
#include "support/extract_run.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace glintmark;
using namespace glintmark::pubwriter;
using namespace glintmark::testing;

namespace {

QImage picture()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    return image;
}

QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& pictureBytes, PictureFormat format)
{
    DocumentDescription d;
    d.pages.append(PageDescription({ShapeDescription::pictureAt({format, pictureBytes}, QRectF(1, 1, 2, 1.5))}));
    return writePublisherDocumentTo(dir.filePath(name), d);
}

// The reasons --json gives for each document that failed.
QHash<QString, QString> failures(const ExtractOutcome& run)
{
    QHash<QString, QString> reasons;
    for (const QJsonValue& f : QJsonDocument::fromJson(run.out).object().value("failures").toArray())
        reasons.insert(QFileInfo(f.toObject().value("document").toString()).fileName(),
                       f.toObject().value("reasons").toArray().first().toString());
    return reasons;
}

QStringList faultReader(const QString& log, int seconds = 20)
{
    return {QStringLiteral("GLINTMARK_READER=" GLINTMARK_FAULT_READER),
            QStringLiteral("GLINTMARK_FAULT_READER_LOG=") + log,
            QStringLiteral("GLINTMARK_READER_SECONDS=%1").arg(seconds)};
}

} // namespace

class TestSealedReaders : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void aDocumentReadsAsItDoesAlone_data()
    {
        // A document read by a reader that has just read one that leaves
        // something behind gives what it gives read alone.
        QTest::addColumn<QString>("leaver");
        QTest::addColumn<QString>("document");
        const QByteArray png = testing::encodedImage(picture(), "PNG");
        // A JPEG with two stray bytes before its frame header decodes whole,
        // but its decoder says so; a PNG cut short fails with libpng's words.
        QByteArray warning = testing::encodedImage(picture(), "JPEG");
        warning.insert(warning.indexOf(QByteArray("\xFF\xC0", 2)), QByteArray("\x12\x34", 2));
        const QString noisy = written(dir, QStringLiteral("noisy.pub"), warning, PictureFormat::Jpeg);
        const QString broken
            = written(dir, QStringLiteral("broken.pub"), png.left(png.size() - 20), PictureFormat::Png);
        QTest::newRow("a decoder's warning") << noisy << broken;
        QTest::newRow("a failure") << broken << written(dir, QStringLiteral("good.pub"), png, PictureFormat::Png);
        // The same picture recoloured, then plain: drawn as each frame says.
        DocumentDescription recoloured;
        ShapeDescription frame = ShapeDescription::pictureAt({PictureFormat::Png, png}, QRectF(1, 1, 2, 1.5));
        frame.recolor = 0x00000080;
        recoloured.pages.append(PageDescription({frame}));
        QVERIFY(QDir().mkpath(dir.filePath("cache")));
        QFile r(dir.filePath("cache/recoloured.pub"));
        QVERIFY(r.open(QIODevice::WriteOnly) && r.write(writePublisherDocument(recoloured)) > 0);
        r.close();
        QTest::newRow("a drawn picture kept")
            << r.fileName() << written(dir, QStringLiteral("plain.pub"), png, PictureFormat::Png);
        // A linked picture found beside one document, not beside the next.
        for (const char* folder : {"with", "without"}) {
            QVERIFY(QDir().mkpath(dir.filePath(folder)));
            DocumentDescription linked;
            ShapeDescription link = ShapeDescription::pictureAt({PictureFormat::Png, {}}, QRectF(1, 1, 2, 1.5));
            link.insertedName = QStringLiteral("logo.png");
            link.linked = true;
            linked.pages.append(PageDescription({link}));
            QFile f(dir.filePath(QStringLiteral("%1/linked-%1.pub").arg(QLatin1String(folder))));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(writePublisherDocument(linked)) > 0);
        }
        QFile logo(dir.filePath("with/logo.png"));
        QVERIFY(logo.open(QIODevice::WriteOnly) && logo.write(png) > 0);
        QTest::newRow("a linked picture")
            << dir.filePath("with/linked-with.pub") << dir.filePath("without/linked-without.pub");
    }
    void aDocumentReadsAsItDoesAlone()
    {
        QFETCH(QString, leaver);
        QFETCH(QString, document);
        auto read = [&](const QStringList& documents, const QString& out) {
            const ExtractOutcome run
                = runExtract(QStringList{"--quiet", "--json", "-j", "1", "--format", "png", "--out", out} + documents);
            QStringList told;
            for (const QJsonValue& f : QJsonDocument::fromJson(run.out).object().value("failures").toArray())
                if (f.toObject().value("document").toString() == document)
                    told << f.toObject().value("reasons").toArray().first().toString();
            QByteArray files;
            for (const QString& name : QDir(out).entryList(QDir::Files)) {
                QFile f(out + QLatin1Char('/') + name);
                if (name.startsWith(QFileInfo(document).completeBaseName() + QLatin1Char('-'))
                    && f.open(QIODevice::ReadOnly))
                    files += name.toUtf8() + ':' + f.readAll();
            }
            return std::make_pair(told, files);
        };
        const QString out = dir.filePath(QStringLiteral("clean-") + QString::fromLatin1(QTest::currentDataTag()));
        const auto alone = read({document}, out + QStringLiteral("-alone"));
        QCOMPARE(read({leaver, document}, out + QStringLiteral("-after")), alone);
        QCOMPARE(read({leaver, leaver, document}, out + QStringLiteral("-after-two")), alone);
    }

    void aResumedRunKeepsEveryOutcome()
    {
        // A document that failed, between two that did not: resumed from
        // the whole run's manifest, the failure is read and told again and
        // the run exits as the first did.
        const QByteArray png = testing::encodedImage(picture(), "PNG");
        const QString first = written(dir, QStringLiteral("first.pub"), png, PictureFormat::Png);
        const QString failing
            = written(dir, QStringLiteral("failing.pub"), png.left(png.size() - 20), PictureFormat::Png);
        const QString last = written(dir, QStringLiteral("last.pub"), png, PictureFormat::Png);
        const QString out = dir.filePath(QStringLiteral("resumed")), manifest = dir.filePath(QStringLiteral("r.jsonl"));
        const ExtractOutcome whole
            = runExtract({"--quiet", "--json", "--out", out, "--manifest", manifest, first, failing, last});
        QCOMPARE(whole.exitCode, 1);
        QFile written(manifest);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray lines = written.readAll();
        QCOMPARE(lines.count("\"document_end\":\"whole\""), 2);
        QCOMPARE(lines.count("\"document_end\":\"failed\""), 1);
        const ExtractOutcome resumed
            = runExtract({"--quiet", "--json", "--out", out, "--resume", manifest, first, failing, last});
        QCOMPARE(resumed.exitCode, 1);
        QCOMPARE(failures(resumed).keys(), QStringList{"failing.pub"});
        QCOMPARE(failures(resumed), failures(whole));
        QCOMPARE(QJsonDocument::fromJson(resumed.out).object().value("documents_already_done").toInt(), 2);
    }

    void aReaderHoldsNoDescriptorOfTheProgram()
    {
        const QString log = dir.filePath(QStringLiteral("descriptors.log"));
        const QString document = written(dir, QStringLiteral("descriptors-1.pub"),
                                         testing::encodedImage(picture(), "PNG"), PictureFormat::Png);
        const QString manifest = dir.filePath(QStringLiteral("descriptors.jsonl"));
        const QString out = dir.filePath(QStringLiteral("descriptors-out"));
        const ExtractOutcome run = runExtract(
            {"--quiet", "--manifest", manifest, "--report", dir.filePath("report.html"), "--out", out, document}, {},
            faultReader(log));
        QCOMPARE(run.exitCode, 0);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        int descriptors = 0;
        for (const QByteArray& line : lines) {
            if (!line.startsWith("fd "))
                continue;
            ++descriptors;
            const QString target = QString::fromUtf8(line.split(' ').value(2));
            QVERIFY2(target != QFileInfo(manifest).absoluteFilePath(), line.constData());
            QVERIFY2(!target.startsWith(QFileInfo(out).absoluteFilePath()), line.constData());
            QVERIFY2(!target.contains(QLatin1String("report.html")), line.constData());
        }
        QVERIFY(descriptors >= 3); // its standard input, output and error at least
    }

    void aSealedReaderCanOnlyReadAndDraw()
    {
        // After its start, every act a document that took the reader over
        // might try is refused; reading and drawing still work.
        const QString log = dir.filePath(QStringLiteral("forbidden.log"));
        const QString document = written(dir, QStringLiteral("forbidden-1.pub"),
                                         testing::encodedImage(picture(), "PNG"), PictureFormat::Png);
        const QString out = dir.filePath(QStringLiteral("forbidden-out"));
        QFile original(document);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        const ExtractOutcome run = runExtract({"--quiet", "--out", out, document}, {}, faultReader(log));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"forbidden-1-1.jpg"});
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray told = f.readAll();
        if (told.contains("seal none"))
            QSKIP("This build's readers have no seal (a sanitizer build, or no seccomp)");
        for (const char* act : {"open-for-writing", "open-the-document-for-writing", "make-a-folder", "socket",
                                "local-socket", "new-process", "run-a-program", "signal-the-program"})
            QVERIFY2(told.contains(QByteArray("act ") + act + " refused"), told.constData());
        QVERIFY2(told.contains("act read-the-document allowed"), told.constData());
        QVERIFY(!QFile::exists(document + QStringLiteral(".written")));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        // As the kernel tells it: no new privileges, and a filter (mode 2).
        QVERIFY2(told.contains("status NoNewPrivs:\t1"), told.constData());
        QVERIFY2(told.contains("status Seccomp:\t2"), told.constData());
    }

    void anInterruptedRunWaitsForNoReader()
    {
        // A document that hangs its reader, under a long limit: Ctrl+C ends
        // the run at once, and the document is not read again.
        const QString log = dir.filePath(QStringLiteral("interrupted.log"));
        const QString hang
            = written(dir, QStringLiteral("hang-1.pub"), testing::encodedImage(picture(), "PNG"), PictureFormat::Png);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : faultReader(log, 300))
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"),
                {"--quiet", "-j", "1", "--out", dir.filePath("interrupted-out"), hang, hang + ".next"});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile(log).size() > 0, 20000); // the reader has the document
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed()))); // not the 300 s limit
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + SIGINT);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count("hang-1.pub"), 1);
    }
};

QTEST_GUILESS_MAIN(TestSealedReaders)
#include "test_sealed_readers.moc"
