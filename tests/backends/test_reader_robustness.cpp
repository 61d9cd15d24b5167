// Documents that cannot be read: a clear report, no crash, nothing written.
#include "support/engine_run.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace glintmark;
using namespace glintmark::testing;

namespace {

// Feeds the engine documents that are absent, malformed, cut short, locked or changed during
// reading, and reader programs that fail, then checks the reports and the output folder. The tests
// build their input in a temporary folder, often from corpus bytes, and runDocument() turns it
// into a list of reports and written pictures. The first report is the one examined for the cause,
// since later ones can merely follow from it. This helper gives empty bytes when a file cannot be
// opened, which several tests take as the sign to skip.
QByteArray corpusBytes(const QString& relative)
{
    QFile f(corpusFolder() + QLatin1Char('/') + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the path held before. The file is closed on return, so its bytes are in place
// before the caller changes permissions or runs the engine. A failed check marks the test as
// failed but returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestReaderRobustness : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    // Most rows share error 321, so the expected words are what tells an empty file from a pipe or
    // a damaged document. The kind selects the branch in badInput() and also names the file.
    void badInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("missing") << "missing" << 53 << "File not found";
        QTest::newRow("folder") << "folder" << 75 << "is a folder";
        QTest::newRow("empty") << "empty" << 321 << "is empty";
        QTest::newRow("random bytes") << "random" << 321 << "not a Publisher document";
        QTest::newRow("text file") << "text" << 321 << "not a Publisher document";
        QTest::newRow("named pipe") << "fifo" << 321 << "is a named pipe, not a document file";
        QTest::newRow("Publisher 1.0, damaged") << "flat" << 321 << "damaged";
        QTest::newRow("OLE2 header only") << "olehead" << 321 << "damaged";
        QTest::newRow("truncated at 1 KB") << "trunc1k" << 321 << "damaged";
        QTest::newRow("truncated at half") << "trunchalf" << 321 << "damaged";
        QTest::newRow("zero-filled streams") << "zeroed" << 321 << "damaged";
    }
    void badInput()
    {
        QFETCH(QString, kind);
        QFETCH(int, errorNumber);
        QFETCH(QString, mentions);
        const QString path = dir.filePath(kind + QStringLiteral(".pub"));
        const QByteArray good = corpusBytes(QStringLiteral("libmspub-test/14.0/REG-TST2-pub2010.pub"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("empty")) {
            writeFile(path, {});
        } else if (kind == QLatin1String("random")) {
            QByteArray noise(4096, '\0');
            // The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
            QRandomGenerator rng(42);
            for (auto& c : noise)
                c = char(rng.bounded(256));
            writeFile(path, noise);
        } else if (kind == QLatin1String("fifo")) {
            // Opening a pipe for reading normally blocks until a writer appears, and none does
            // here. The pipe has to be recognised before it is opened like an ordinary file, or
            // the case would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("text")) {
            writeFile(path, "Dear reader,\nthis is not a document.\n");
        } else if (kind == QLatin1String("flat")) {
            // The explicit length of 4 keeps the zero byte at the end of the literal, where a
            // plain C string would stop. The file is 2004 bytes long.
            writeFile(path, QByteArray("\xE7\xAC\x9C\x00", 4) + QByteArray(2000, '\x01'));
        } else if (kind != QLatin1String("missing")) {
            // Rows built from the corpus document get here, so the others still run without a
            // corpus. The "missing" row matches no branch and its path is never created.
            if (good.isEmpty())
                QSKIP("The shared Publisher corpus is not here");
            // A compound file starts with a 512-byte header. "olehead" keeps just that, while
            // "zeroed" keeps it and fills the rest with zeros up to the old size, so the length is
            // right and the content is not.
            if (kind == QLatin1String("olehead"))
                writeFile(path, good.left(512));
            else if (kind == QLatin1String("trunc1k"))
                writeFile(path, good.left(1024));
            else if (kind == QLatin1String("trunchalf"))
                writeFile(path, good.left(good.size() / 2));
            else if (kind == QLatin1String("zeroed"))
                writeFile(path, good.left(512) + QByteArray(good.size() - 512, '\0'));
        }
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path());
        // The document's Open fails; without an active document the page
        // count, the page's shapes and the page loop fail after it, as with
        // Publisher itself.
        QList<int> lines;
        for (const ErrorReport& r : result.reports)
            lines.append(r.line);
        // Comparing the whole list fixes the number and the order of the reports. It also makes
        // sure that there is a first report before one is read below.
        QCOMPARE(lines, (QList<int>{102, 108, 114, 206}));
        for (const ErrorReport& r : result.reports.mid(1))
            QCOMPARE(r.error.number, error_number::objectNotSet);
        const ErrorReport& report = result.reports.first();
        QCOMPARE(report.error.number, errorNumber);
        QVERIFY2(report.error.description.contains(mentions), qPrintable(report.error.description));
        // The path must appear in the message, so that the user can tell which document failed.
        QVERIFY2(report.error.description.contains(path), qPrintable(report.error.description));
        QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A document cut short never passes for a whole one: what could be read
    // is written, and the document is reported damaged once.
    void cutShortDocumentsSaySo_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("percent");
        QTest::newRow("98, a quarter") << "libmspub-test/8.5/pub98.t2.pub" << 25;
        QTest::newRow("98, most") << "libmspub-test/8.5/pub98.t2.pub" << 90;
        QTest::newRow("1.0, half") << "libmspub-test/1.0/CALEND1.PUB" << 50;
        QTest::newRow("2.0, half") << "libmspub-test/2.0/wizard3.pub" << 50;
        // Publisher 2.0 names no class of its own: a cut one was "not a
        // Publisher document".
        QTest::newRow("2.0, a quarter") << "libmspub-test/2.0/origami.pub" << 25;
        QTest::newRow("2.0, three quarters") << "libmspub-test/2.0/origami.pub" << 75;
        QTest::newRow("2002, three quarters") << "apache-poi/51318.pub" << 75;
        QTest::newRow("2010, all but the end") << "libmspub-test/14.0/REG-TST2-pub2010.pub" << 99;
    }
    void cutShortDocumentsSaySo()
    {
        QFETCH(QString, document);
        QFETCH(int, percent);
        const QByteArray whole = corpusBytes(document);
        if (whole.isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        const QString path = dir.filePath(QStringLiteral("cut-%1.pub").arg(QTest::currentDataTag()));
        // The multiplication comes first because this is integer arithmetic: 1001 bytes at 25
        // percent give 250, whereas 25 / 100 on its own would be 0.
        writeFile(path, whole.left(whole.size() * percent / 100));
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path());
        QVERIFY(!result.reports.isEmpty());
        const ErrorReport& report = result.reports.first();
        QVERIFY2(report.line == 102 || report.line == 208, qPrintable(QString::number(report.line)));
        QCOMPARE(report.error.number, error_number::invalidFileFormat);
        QVERIFY2(report.error.description.contains(QStringLiteral("damaged")), qPrintable(report.error.description));
        // Pictures may or may not have been written, but one that was must decode; half a picture
        // must not be left behind.
        for (const QString& file : QDir(out.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!QImage(out.filePath(file)).isNull(), qPrintable(file));
    }

    // A Publisher 2010 document cut after its Contents stream: the directory
    // and drawing store are read up to the cut, and every picture whose bytes
    // lie before it comes out as the whole document gives it, under the same
    // shape number.
    void cutDocumentKeepsThePicturesBeforeTheCut()
    {
        const QString name = QStringLiteral("libmspub-test/14.0/REG-TST2-pub2010.pub");
        const QByteArray whole = corpusBytes(name);
        if (whole.isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        const QString wholePath = dir.filePath(QStringLiteral("whole.pub"));
        const QString cutPath = dir.filePath(QStringLiteral("cut.pub"));
        writeFile(wholePath, whole);
        writeFile(cutPath, whole.left(238451));
        QTemporaryDir wholeOut, cutOut;
        // The whole document is the reference for the comparison below, so it has to come through
        // without a report.
        QVERIFY(runDocument(wholePath, wholeOut.path()).reports.isEmpty());
        const EngineRunResult cut = runDocument(cutPath, cutOut.path());
        QVERIFY(!cut.reports.isEmpty());
        const QStringList files = QDir(cutOut.path()).entryList(QDir::Files);
        // The loop below would pass on an empty list, so a minimum number of files is required
        // first.
        QVERIFY2(files.size() >= 8, qPrintable(files.join(QLatin1Char(' '))));
        for (const QString& file : files) {
            // Output names begin with the document's base name. Dropping the 3 letters of "cut"
            // and putting "whole" in front gives the matching file, so renaming cut.pub means
            // changing the 3 as well.
            QFile a(cutOut.filePath(file)), b(wholeOut.filePath(QStringLiteral("whole") + file.mid(3)));
            QVERIFY2(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly), qPrintable(file));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(file));
        }
    }

    void unreadableFile()
    {
        // Root may read a file whatever its permission bits say, so the case cannot be set up for
        // that user.
        if (::geteuid() == 0)
            QSKIP("Permissions do not hold for root");
        const QString path = dir.filePath(QStringLiteral("locked.pub"));
        writeFile(path, "x");
        // Read permission is taken away only after the content is written. The file exists and is
        // not empty, so what remains to fail is the access to it.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(path, out.path());
        QCOMPARE(result.reports.size(), 1);
        QCOMPARE(result.reports.first().error.number, 70);
    }

    // Stand-in reader programs that crash, hang or babble: the program
    // reports and goes on.
    void childFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("crash") << "kill -SEGV $$"
                               << "crashed on the document's contents (SIGSEGV)";
        QTest::newRow("killed from outside") << "kill -KILL $$"
                                             << "ended from outside (SIGKILL)";
        QTest::newRow("exit") << "exit 9"
                              << "exit code 9";
        QTest::newRow("hang") << "exec sleep 30"
                              << "limit of 1 seconds";
        QTest::newRow("nonsense") << "printf 'garbage-garbage'; exec sleep 30"
                                  << "malformed";
    }
    void childFailures()
    {
        QFETCH(QString, script);
        QFETCH(QString, mentions);
        const QString program = dir.filePath(QStringLiteral("fake-reader-%1").arg(QTest::currentDataTag()));
        writeFile(program, ("#!/bin/sh\n" + script + "\n").toUtf8());
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString document = corpusFolder() + QStringLiteral("/apache-poi/51318.pub");
        format::ReaderLimits limits;
        limits.secondsPerDocument = 1;
        QElapsedTimer timer;
        timer.start();
        QTemporaryDir out;
        const EngineRunResult result = runDocument(document, out.path(), true, limits, program);
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(result.reports.size(), 1);
        QCOMPARE(result.reports.first().error.number, 462);
        QVERIFY2(result.reports.first().error.description.contains(mentions),
                 qPrintable(result.reports.first().error.description));
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());

        // The next document goes on with a working reader.
        if (corpusFolder().isEmpty())
            return;
        const EngineRunResult next = runDocument(document, out.path());
        QVERIFY(next.reports.isEmpty());
        QCOMPARE(next.written.size(), 1);
    }

    // A document cut short while the reader has it open faults the reader
    // (SIGBUS, through its mapping of the file): the document changed, which
    // is no fault of its contents; also when it is whole again by the time
    // the program asks.
    void aDocumentCutWhileReadIsSaidSo_data()
    {
        QTest::addColumn<QString>("afterCut");
        QTest::newRow("left cut") << QString();
        QTest::newRow("whole again") << QStringLiteral("cat '%1.whole' > '%1'\n");
    }
    void aDocumentCutWhileReadIsSaidSo()
    {
        if (corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QFETCH(QString, afterCut);
        const QString document = dir.filePath(QStringLiteral("cut-while-read.pub"));
        writeFile(document, corpusBytes(QStringLiteral("apache-poi/51318.pub")));
        writeFile(document + QStringLiteral(".whole"), corpusBytes(QStringLiteral("apache-poi/51318.pub")));
        const QString program = dir.filePath(QStringLiteral("fake-reader-cut"));
        // Once the document is asked for, it is cut, and the reader faults.
        writeFile(program,
                  QStringLiteral("#!/bin/sh\nhead -c 1 >/dev/null\ntruncate -s 100 '%1'\n%2kill -BUS $$\n")
                      .arg(document, afterCut.arg(document))
                      .toUtf8());
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QTemporaryDir out;
        const EngineRunResult result = runDocument(document, out.path(), true, format::ReaderLimits(), program);
        QCOMPARE(result.reports.size(), 1);
        const QString said = result.reports.first().error.description;
        QVERIFY2(said.contains(QStringLiteral("was changed or cut short while it was read (SIGBUS)")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("contents")), qPrintable(said));
    }

    void pictureLimitsFailOnlyThatPicture()
    {
        if (corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        format::ReaderLimits limits;
        limits.maxPixels = 1000; // every raster picture of this document is larger
        QTemporaryDir out;
        const EngineRunResult result
            = runDocument(corpusFolder() + QStringLiteral("/apache-poi/51318.pub"), out.path(), true, limits);
        QCOMPARE(result.reports.size(), 1);
        QCOMPARE(result.reports.first().line, 120); // the shape's Copy
        QVERIFY(result.reports.first().error.description.contains(QStringLiteral("51318.pub")));
        QVERIFY(result.reports.first().error.description.contains(QStringLiteral("limit")));
        QVERIFY(result.written.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReaderRobustness)
#include "test_reader_robustness.moc"
