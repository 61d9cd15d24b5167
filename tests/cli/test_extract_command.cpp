// glintmark-extract as a user runs it: exit codes, where pictures go, the
// summary, and plain errors.
#include "cli/extract_command.h"
#include "platform/folder_lock.h"
#include "publisher_document.h"
#include "sample_documents.h"
#include "support/engine_run.h"
#include "support/extract_run.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

using namespace glintmark;

namespace {

using Outcome = testing::ExtractOutcome;
Outcome extract(const QStringList& arguments, const QStringList& environment = {})
{
    return testing::runExtract(arguments, {}, environment);
}

// A document of the .pub writer's: a text box, then a photo, then a logo
// (shapes 2 and 3 give pictures), written as `name` in `folder`.
QString fixtureDocument(const QString& folder, const QString& name)
{
    using namespace glintmark::pubwriter;
    DocumentDescription d;
    d.pages.append(PageDescription({
        ShapeDescription::textBoxAt(QStringLiteral("Spring fair"), QRectF(1, 0.5, 4, 0.5)),
        ShapeDescription::pictureAt({PictureFormat::Jpeg, landscapePhotoJpeg(64, 48, 3)}, QRectF(1, 1, 2, 1.5)),
        ShapeDescription::pictureAt({PictureFormat::Png, patternPng(30, 30, 5)}, QRectF(4, 1, 1, 1)),
    }));
    return writePublisherDocumentTo(QDir(folder).filePath(name), d);
}

// Callers check corpusFolder() for emptiness first: with an empty folder the result would be an
// absolute path from the root, such as /damaged.
QString corpus(const QString& relative)
{
    return testing::corpusFolder() + QLatin1Char('/') + relative;
}

} // namespace

class TestExtractCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // When glintmark-extract ends, none of its readers is left running
    // (they would hold its standard error open, and $(...) would wait).
    void nothingIsLeftRunning()
    {
        // QSKIP returns from the test function, so this check has to come before the first use of
        // corpus(). The same holds for the other tests that begin with it.
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        // A reader of this test's own, so that other tests' readers do not count.
        QTemporaryDir own;
        // The copy's path is what identifies this test's readers further down; QFile::copy keeps
        // the permissions, so the copy can be executed.
        const QString reader = own.filePath(QStringLiteral("glintmark-reader"));
        QVERIFY(QFile::copy(testing::readerProgram(), reader));
        QTemporaryDir out;
        const Outcome o = extract({"-j", "2", "--out", out.path(), corpus("libmspub-test/8.5")},
                                  {QStringLiteral("GLINTMARK_READER=") + reader});
        QCOMPARE(o.exitCode, 0);
        QStringList running;
        // The exe link of a process in /proc points at the program it runs. Folders there that are
        // not processes have no such link, give an empty target and so never match. The look is
        // taken straight after the run, without a pause, so a reader that merely ends a little
        // later is caught too.
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == reader)
                running.append(pid);
        QVERIFY2(running.isEmpty(), qPrintable(QStringLiteral("readers still running: ") + running.join(' ')));
    }

    // A stopped run finishes the document it is on and stops: every file it
    // wrote is whole under its name, nothing else is left in the folder,
    // and its last line says how far it got.
    void interruptedRunsLeaveNothingBehind_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void interruptedRunsLeaveNothingBehind()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QFETCH(int, signal);
        QTemporaryDir documents, out;
        for (int i = 0; i < 40; ++i)
            QVERIFY(QFile::copy(corpus("libmspub-test/8.5/pub98.t2.pub"),
                                documents.filePath(QStringLiteral("copy-%1.pub").arg(i, 2, 10, QLatin1Char('0')))));
        QProcess p;
        p.setProcessEnvironment(testing::extractEnvironment());
        p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"),
                {"--format", "bmp", "--out", out.path(), documents.path()});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(out.path()).entryList(QDir::Files).size() > 20, 20000);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 128 + signal);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QRegularExpression(
                     QStringLiteral("interrupted after \\d+ of 40 documents; \\d+ pictures written\n$"))),
                 qPrintable(err));
        const QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(left.size() < 40 * 74);
        for (const QString& name : left) {
            QVERIFY2(name.endsWith(QLatin1String(".bmp")), qPrintable(name));
            QVERIFY2(!QImage(out.filePath(name)).isNull(), qPrintable(name + QStringLiteral(" is not whole")));
        }
    }

    // On a terminal the progress line ends in one line of what the run did;
    // --quiet leaves nothing but errors.
    void terminalSummaryAndQuiet()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir out;
        auto onTerminal = [&](const QString& options) {
            // script(1) gives the program a terminal of its own.
            QProcess p;
            p.setProcessEnvironment(testing::extractEnvironment());
            p.start(
                QStringLiteral("script"),
                {"-qec",
                 QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract %1 --out '%2' '%3' '%4'")
                     .arg(options, out.path(), corpus("libmspub-test/2.0/origami.pub"), out.filePath("missing.pub")),
                 "/dev/null"});
            p.waitForFinished(60000);
            return QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char('\r'));
        };
        const QString shown = onTerminal(QString());
        // The line that ends the progress line: the missing document was never read.
        QVERIFY2(QRegularExpression(QStringLiteral("\\[K1 document read, 3 pictures written, 1 document failed "
                                                   "\\(\\d+\\.\\d s\\)\n$"))
                     .match(shown)
                     .hasMatch(),
                 qPrintable(shown));
        const QString quiet = onTerminal(QStringLiteral("--quiet"));
        QCOMPARE(quiet.trimmed(),
                 QStringLiteral("glintmark-extract: %1: no such file or folder").arg(out.filePath("missing.pub")));
    }

    // Publisher is driven only on Windows; elsewhere asking for it is bad
    // usage, and the built-in reader is what auto gives.
    void readerChoice()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        const QString document = corpus("libmspub-test/2.0/origami.pub");
        // The choice of reader is refused only when a document would be read: the same option
        // passes with --list and gives exit code 2 in the run after it.
        const Outcome publisher = extract({"--reader", "publisher", "--list", document});
        QCOMPARE(publisher.exitCode, 0); // --list reads nothing
        QTemporaryDir out;
        const Outcome asked = extract({"--reader", "publisher", "--out", out.path(), document});
        QCOMPARE(asked.exitCode, 2);
        QVERIFY2(asked.err.contains("--reader publisher: Microsoft Publisher can be used only on Windows"),
                 asked.err.constData());
        // The refusal comes before any picture is written.
        QVERIFY(QDir(out.path()).isEmpty());
        // Both names must give the same three pictures. Each goes into a new folder, so the second
        // count cannot include the first run's files.
        for (const char* reader : {"built-in", "auto"}) {
            QTemporaryDir into;
            const Outcome o = extract({"--reader", reader, "--out", into.path(), document});
            QCOMPARE(o.exitCode, 0);
            QCOMPARE(QDir(into.path()).entryList(QDir::Files).size(), 3);
        }
    }

    void writesIntoOutFolderWithSummary()
    {
        QTemporaryDir work, out;
        const QStringList documents{fixtureDocument(work.path(), "fair.pub"), fixtureDocument(work.path(), "shop.pub")};
        const Outcome o = extract(QStringList{"--json", "--format", "bmp", "--out", out.path()} + documents);
        QCOMPARE(o.exitCode, 0);
        const QJsonObject summary = QJsonDocument::fromJson(o.out).object();
        QCOMPARE(summary.value("documents").toInt(), 2);
        QCOMPARE(summary.value("pictures_written").toInt(), 4);
        QVERIFY(summary.value("failures").toArray().isEmpty());
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(files, (QStringList{"fair-2.bmp", "fair-3.bmp", "shop-2.bmp", "shop-3.bmp"}));
        QFile bmp(out.filePath("fair-2.bmp"));
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        QCOMPARE(bmp.read(2), QByteArray("BM"));
        QCOMPARE(QImage(out.filePath("fair-3.bmp")).size(), QSize(30, 30));
    }

    void picturesBesideEachDocumentAndFailuresExitOne()
    {
        QTemporaryDir work;
        QVERIFY(!fixtureDocument(work.path(), "good.pub").isEmpty());
        QFile bad(work.filePath("bad.pub"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a document");
        bad.close();
        QVERIFY(QDir(work.path()).mkdir("sub"));
        QVERIFY(!fixtureDocument(work.filePath("sub"), "deeper.PUB").isEmpty());

        const Outcome listed = extract({"--list", work.path()});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts).size(), 3);

        const Outcome o = extract({"--json", work.path(), work.filePath("missing.pub")});
        QCOMPARE(o.exitCode, 1);
        QVERIFY(QFile::exists(work.filePath("good-2.jpg")));
        QVERIFY(QFile::exists(work.filePath("good-3.jpg")));
        QVERIFY(QFile::exists(work.filePath("sub/deeper-2.jpg")));
        QVERIFY(!QFile::exists(work.filePath("bad-1.jpg")));
        // One line per damaged document, naming it once.
        const QString badLine = QStringLiteral("glintmark-extract: %1: not a Publisher document (error 321)\n")
                                    .arg(work.filePath("bad.pub"));
        QCOMPARE(o.err.count(badLine.toUtf8()), 1);
        QCOMPARE(o.err.count("bad.pub"), 1);
        QVERIFY(o.err.contains("missing.pub: no such file or folder"));
        const QJsonObject summary = QJsonDocument::fromJson(o.out).object();
        QCOMPARE(summary.value("failures").toArray().size(), 2);
        QCOMPARE(summary.value("pictures_written").toInt(), 4);
    }

    // Two documents of one name written into one folder: the later one's
    // pictures are told apart, nothing is replaced, and the counts are the
    // files on disk (a document listed twice is read once).
    void aRunNeverReplacesItsOwnPictures()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir work, out;
        QVERIFY(QDir(work.path()).mkpath("a") && QDir(work.path()).mkpath("b"));
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), work.filePath("a/same.pub")));
        QVERIFY(QFile::copy(corpus("libmspub-test/14.0/REG-TST2-pub2010.pub"), work.filePath("b/same.pub")));
        // Three arguments but two documents: a/same.pub comes again at the end and must be neither
        // read twice nor given names of its own. The order matters, since the first of the two
        // keeps the plain name.
        const Outcome o = extract({"--json", "--out", out.path(), work.filePath("a/same.pub"),
                                   work.filePath("b/same.pub"), work.filePath("a/same.pub")});
        QCOMPARE(o.exitCode, 0);
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(files.filter(QRegularExpression("^same-")), QStringList{"same-14.jpg"});   // 51318.pub's one picture
        // The second document's pictures carry " (2)" after the name and before the number, so
        // they cannot meet those of the first, whatever their numbers.
        QCOMPARE(files.filter(QRegularExpression("^same \\(2\\)-\\d+\\.jpg$")).size(), 18); // REG-TST2's eighteen
        const QJsonObject summary = QJsonDocument::fromJson(o.out).object();
        QCOMPARE(summary.value("documents").toInt(), 2);
        // Ties the count to the disk: 1 + 18 = 19 files. A picture that overwrote another of the
        // same run would be counted but missing here.
        QCOMPARE(summary.value("pictures_written").toInt(), int(files.size()));
        QCOMPARE(summary.value("pictures_replacing_earlier_files").toInt(), 0);

        const Outcome again = extract({"--json", "--out", out.path(), work.filePath("a/same.pub")});
        // Across runs the rule is different: a new run uses the plain name again, writes over the
        // same-14.jpg left by the first, and counts it as replaced.
        QCOMPARE(QJsonDocument::fromJson(again.out).object().value("pictures_replacing_earlier_files").toInt(), 1);

        // A name that cannot be written over (a folder holds it) keeps what
        // it had, and is not counted as replaced.
        QVERIFY(QFile::remove(out.filePath("same-14.jpg")) && QDir(out.path()).mkpath("same-14.jpg/held"));
        // The picture's name now belongs to a folder that is not empty, which a file cannot take
        // the place of. The picture counts as not written, the replaced count stays 0 and the exit
        // code is 1.
        const Outcome blocked = extract({"--json", "--out", out.path(), work.filePath("a/same.pub")});
        QCOMPARE(blocked.exitCode, 1);
        const QJsonObject blockedSummary = QJsonDocument::fromJson(blocked.out).object();
        QCOMPARE(blockedSummary.value("pictures_replacing_earlier_files").toInt(), 0);
        QCOMPARE(blockedSummary.value("pictures_not_written").toInt(), 1);
    }

    // A document named in Latin-1 (as archives from old Windows machines
    // are): found through an argument, a folder and a NUL-separated list,
    // its pictures written under names that open again, shown escaped.
    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("command"); // a shell's line, its bytes as they are
        QTest::newRow("argument") << QByteArray("\"$TOOL\" --json --out 'o-\xE9' 'caf\xE9.pub'");
        QTest::newRow("folder") << QByteArray("\"$TOOL\" --json --out 'o-\xE9' .");
        QTest::newRow("NUL-separated list")
            << QByteArray("printf 'caf\\351.pub\\0' | \"$TOOL\" --json --null --files-from - --out 'o-\xE9'");
    }
    void namesThatAreNotUtf8()
    {
        QFETCH(QByteArray, command);
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir work;
        const QByteArray folder = QFile::encodeName(work.path());
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), work.filePath("plain.pub")));
        QVERIFY(::rename((folder + "/plain.pub").constData(), (folder + "/caf\xE9.pub").constData()) == 0);
        QFile script(work.filePath("run.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly) && script.write(command + '\n') > 0);
        script.close();
        QProcess p;
        QProcessEnvironment env = testing::extractEnvironment();
        env.insert("TOOL", QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.start(QStringLiteral("sh"), {script.fileName()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("pictures_written").toInt(), 1);
        // The picture is in the folder named as given, named after the document's own bytes.
        const QByteArray picture = folder + "/o-\xE9/caf\xE9-14.jpg";
        struct stat info { };
        QVERIFY2(::stat(picture.constData(), &info) == 0 && info.st_size > 0, picture.constData());

        // Shown escaped where a message names it.
        QVERIFY(QFile::remove(work.filePath("run.sh")));
        QProcess broken;
        broken.setProcessEnvironment(env);
        broken.setWorkingDirectory(work.path());
        QVERIFY(::truncate((folder + "/caf\xE9.pub").constData(), 100) == 0);
        broken.start(QStringLiteral("sh"), {"-c", "exec \"$TOOL\" --out o ."});
        QVERIFY(broken.waitForFinished(60000));
        QVERIFY2(broken.readAllStandardError().contains("/caf\\xE9.pub: "), "the name is not shown escaped");
    }

    void aSecondRunWaitsForTheFolder()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir out;
        // What a killed run left, and a file of someone else's that looks alike.
        const QStringList leftovers{".glintmark-a1B2c3D4e5.part", ".glintmark-Zz9Yy8Xx7W.part"};
        for (const QString& name : leftovers + QStringList{".glintmark-notours.part"}) {
            QFile f(out.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("half a picture") > 0);
        }
        FolderLock otherRun; // as another run holds it
        QCOMPARE(otherRun.tryTake(out.path()), FolderLock::Outcome::Taken);
        QProcess p;
        p.setProcessEnvironment(testing::extractEnvironment());
        p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"),
                {"--json", "--out", out.path(), corpus("apache-poi/51318.pub")});
        QVERIFY(p.waitForStarted());
        QByteArray err;
        QElapsedTimer waited;
        waited.start();
        while (!err.contains("waiting for another run writing into") && waited.elapsed() < 30000) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        QVERIFY2(err.contains("waiting for another run writing into " + QDir::toNativeSeparators(out.path()).toUtf8()),
                 err.constData());
        QTest::qWait(300);
        QCOMPARE(p.state(), QProcess::Running);                    // still waiting, ...
        QVERIFY(!QFileInfo::exists(out.filePath("51318-14.jpg"))); // ... having written nothing
        otherRun.release();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("pictures_written").toInt(), 1);
        QVERIFY(QFileInfo::exists(out.filePath("51318-14.jpg")));
        // Holding the folder, the run removed what earlier runs of its own left.
        for (const QString& name : leftovers)
            QVERIFY2(!QFileInfo::exists(out.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo::exists(out.filePath(".glintmark-notours.part")));
    }

    // A disk that fills up: each document says so once in our words, no
    // library adds lines of its own, and the manifest ends with a whole line.
    void aFullDiskIsSaidOncePerDocument_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("png") << "png";
        QTest::newRow("jpg") << "jpg";
    }
    void aFullDiskIsSaidOncePerDocument()
    {
        QFETCH(QString, format);
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir work;
        const QString disk = QFileInfo(work.path()).canonicalFilePath() + "/small-disk";
        QVERIFY(QDir().mkpath(disk));
        // A disk with room for 300 KiB: writes past that fail as on a full
        // disk, and the disk tells it has no room left.
        const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
        const Outcome o = extract(
            {"--format", format, "--manifest", disk + "/m.jsonl", "--out", disk + "/out", corpus("fidelity")},
            {"LD_PRELOAD=" GLINTMARK_FULL_DISK, "GLINTMARK_FULL_DISK_DIR=" + disk, "GLINTMARK_FULL_DISK_BYTES=307200",
             "ASAN_OPTIONS=" + sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0"});
        QCOMPARE(o.exitCode, 1);
        const QStringList lines = QString::fromUtf8(o.err).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines)
            QVERIFY2(line.startsWith("glintmark-extract: "), qPrintable(line));
        QVERIFY2(o.err.contains("could not be written: the disk is full"), o.err.constData());
        QFile manifest(disk + "/m.jsonl");
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        for (const QByteArray& line : manifest.readAll().split('\n'))
            if (!line.isEmpty())
                QVERIFY2(QJsonDocument::fromJson(line).isObject(), line.constData());
    }

    void keepFoldersMirrorsTheTree()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir work, out;
        QVERIFY(QDir(work.path()).mkpath("tree/x/y"));
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), work.filePath("tree/x/y/deep.pub")));
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), work.filePath("tree/top.pub")));
        // The folders kept are those below the one named: tree/x/y/deep.pub goes to x/y in the
        // output folder, and "tree" itself is not repeated.
        const Outcome o = extract({"--out", out.path(), "--keep-folders", work.filePath("tree")});
        QCOMPARE(o.exitCode, 0);
        QVERIFY(QFile::exists(QDir(out.path()).filePath("x/y/deep-14.jpg")));
        QVERIFY(QFile::exists(QDir(out.path()).filePath("top-14.jpg")));
    }

    // Pictures that cannot be written are a failure of their document, said
    // in plain words, and never a success.
    void unwritablePicturesFailTheDocument()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir work, out;
        // The lengths are chosen round the 255 bytes that Linux file systems commonly allow a
        // name: 250 + 4 for ".pub" is 254 and fits, while 250 + 7 for "-14.jpg" is 257 and does
        // not. So the document can be read but its picture cannot be written.
        const QString longName = work.filePath(QString(250, QLatin1Char('n')) + QStringLiteral(".pub"));
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), longName));
        const Outcome o = extract({"--json", "--out", out.path(), longName});
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY2(o.err.contains("1 of 1 pictures could not be written: the file name is longer"), o.err.constData());
        const QJsonObject summary = QJsonDocument::fromJson(o.out).object();
        QCOMPARE(summary.value("pictures_written").toInt(), 0);
        QCOMPARE(summary.value("pictures_not_written").toInt(), 1);
        QCOMPARE(summary.value("failures").toArray().size(), 1);
        // Hidden files are included, so a half-written picture under a temporary name would be
        // found as well.
        QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void pathsThatGiveNoDocumentAreSaid()
    {
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath("empty"));
        const QByteArray fifo = QFile::encodeName(work.filePath("pipe.pub"));
        // Opening a named pipe for reading blocks until somebody writes to it, and /dev/zero,
        // linked next, never ends. Both must be recognised by their kind, before any attempt to
        // read them.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), work.filePath("zero.pub")));
        QElapsedTimer timer;
        timer.start();
        const Outcome o = extract({work.filePath("empty"), work.filePath("pipe.pub"), work.filePath("zero.pub")});
        QVERIFY(timer.elapsed() < 20000); // refused at once, not after the reading time limit
        QCOMPARE(o.exitCode, 1);
        QVERIFY2(o.err.contains("empty: holds no Publisher document"), o.err.constData());
        QVERIFY2(o.err.contains("pipe.pub: is a named pipe, not a document file; skipped"), o.err.constData());
        QVERIFY2(o.err.contains("zero.pub: is a device, not a document file; skipped"), o.err.constData());
        // One line for each of the three paths, and nothing else.
        QCOMPARE(o.err.count('\n'), 3);
    }

    // Documents read at once give exactly what one at a time gives: the same
    // files under the same names, the same lines in the same order, the same
    // summary. So do children started as processes of their own, whose
    // pixels come through a pipe rather than in shared memory.
    void documentsAtOnceGiveTheSameRun()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir work;
        // Does one run over the same documents and returns all that must not depend on the number
        // of jobs: exit code, standard error, summary and files. Each run has an output folder
        // named after its settings, so no run finds another's pictures there.
        auto run = [&](const QString& jobs, const QStringList& environment = {}) {
            const QString out = work.filePath(QStringLiteral("out-") + jobs + environment.join(QString()));
            const Outcome o = extract({"-j", jobs, "--json", "--out", out, corpus("libmspub-test"), corpus("damaged"),
                                       corpus("fidelity"), corpus("apache-poi/51318.pub")},
                                      environment);
            QJsonObject summary = QJsonDocument::fromJson(o.out).object();
            // The time taken differs from run to run and would spoil the comparison.
            summary.remove(QStringLiteral("seconds"));
            QStringList files;
            // One entry per file, sorted by name, with the MD5 of its contents, so a picture under
            // another name and a changed picture both show up as a difference.
            for (const QString& name : QDir(out).entryList(QDir::Files, QDir::Name)) {
                QFile f(QDir(out).filePath(name));
                f.open(QIODevice::ReadOnly);
                files.append(
                    name + QLatin1Char(' ')
                    + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()));
            }
            return std::make_tuple(o.exitCode, o.err, summary, files);
        };
        const auto one = run(QStringLiteral("1"));
        // Keeps the comparison from passing on runs that were equal only because they wrote next
        // to nothing.
        QVERIFY(std::get<3>(one).size() > 100);
        // Runs with three and two jobs are held against the run with one. Standard error is
        // compared byte for byte, so lines must come in the documents' order even when a later
        // document is finished first.
        for (const auto& other : {run(QStringLiteral("3")), run(QStringLiteral("2"))}) {
            QCOMPARE(std::get<0>(other), std::get<0>(one));
            QCOMPARE(std::get<1>(other), std::get<1>(one));
            QCOMPARE(std::get<2>(other), std::get<2>(one));
            QCOMPARE(std::get<3>(other), std::get<3>(one));
        }
    }

    // A folder's scan tells every entry it could not take, as naming the
    // entry itself would, and the run does not count as whole.
    void aFolderScanTellsWhatItSkips()
    {
        QTemporaryDir work;
        const QDir d(work.path());
        QVERIFY(QFile::copy(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/Samples/flyer.pub"), d.filePath("good.pub")));
        QVERIFY(::mkfifo(QFile::encodeName(d.filePath("pipe.pub")).constData(), 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), d.filePath("device.pub")));
        QVERIFY(QFile::link(d.filePath("nowhere"), d.filePath("dangling.pub")));
        // Another link to nothing, but without the .pub ending: the scan passes over it in
        // silence, which is why four lines are expected and not five.
        QVERIFY(QFile::link(d.filePath("nowhere"), d.filePath("dangling-not-a-document")));
        // The literal is in two parts because a hexadecimal escape takes as many digits as follow:
        // written in one, the f of "folder" would be read as part of the number.
        QVERIFY(d.mkdir(QStringLiteral("odd\x01"
                                       "folder")));
        const Outcome o = extract({"--json", "--out", d.filePath("out"), work.path()});
        QCOMPARE(o.exitCode, 1);
        const QList<QByteArray> lines = o.err.trimmed().split('\n');
        // The four are the pipe, the device, dangling.pub and the folder with the control
        // character in its name. good.pub still gives its pictures, yet the exit code is 1.
        QCOMPARE(lines.size(), 4);
        for (const char* told : {"pipe.pub: is a named pipe, not a document file; skipped",
                                 "device.pub: is a device, not a document file; skipped",
                                 "dangling.pub: is a link to nothing; skipped", "odd\\x01folder: is a folder whose"})
            QVERIFY2(o.err.contains(told), told);
        const QJsonObject summary = QJsonDocument::fromJson(o.out).object();
        QVERIFY(summary.value("pictures_written").toInt() > 0);
        QCOMPARE(summary.value("failures").toArray().size(), 4);
        // Root may list the folder whatever its permissions, so the message would never come.
        if (::geteuid() != 0) { // permissions hold for everyone else
            QVERIFY(d.mkdir(QStringLiteral("locked")));
            QFile::setPermissions(d.filePath("locked"), {});
            const Outcome locked = extract({"--out", d.filePath("out2"), work.path()});
            // The permissions are given back before the check, because a failing QVERIFY2 returns
            // at once and would leave the folder locked when the temporary folder is cleaned up.
            QFile::setPermissions(d.filePath("locked"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QVERIFY2(locked.err.contains("locked: its contents cannot be listed"), locked.err.constData());
        }
    }

    // On a terminal of 40 columns: the progress line fits it (a line that
    // wraps leaves stale rows), --verbose keeps the closing line, and
    // --list-pictures' rows carry no progress.
    void aTerminalSeesOneLineOfProgress()
    {
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script (util-linux) is not here to make a terminal");
        QTemporaryDir work;
        const QDir d(work.path());
        for (int i = 1; i <= 3; ++i)
            QVERIFY(
                QFile::copy(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/Samples/flyer.pub"),
                            d.filePath(QStringLiteral("a-document-name-far-longer-than-the-terminal-%1.pub").arg(i))));
        auto onTerminal = [&](const QString& options) {
            QProcess p;
            p.setProcessEnvironment(testing::extractEnvironment());
            p.start(script,
                    {"-qec",
                     QStringLiteral("stty cols 40; '%1' -j1 %2 --out '%3' '%4'")
                         .arg(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"), options, d.filePath("out"),
                              work.path()),
                     "/dev/null"});
            p.waitForFinished(60000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString plain = onTerminal(QString());
        const QStringList pieces = plain.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
        int progress = 0;
        for (QString piece : pieces) {
            piece.remove(QStringLiteral("\x1b[K"));
            if (piece.startsWith(QLatin1Char('['))) {
                ++progress;
                QVERIFY2(piece.size() <= 39, qPrintable(piece));
            }
        }
        QVERIFY2(progress >= 3, qPrintable(plain));
        QVERIFY(plain.contains(QLatin1String("3 documents read")));
        QVERIFY(onTerminal(QStringLiteral("--verbose")).contains(QLatin1String("3 documents read")));
        const QString listed = onTerminal(QStringLiteral("--list-pictures"));
        QVERIFY2(!listed.contains(QLatin1String("[1/3]")), qPrintable(listed));
    }

    // An output folder that cannot be made is a failed run, not bad usage.
    void anOutputFolderThatCannotBeMadeFails()
    {
        QTemporaryDir work;
        QFile file(work.filePath(QStringLiteral("a-file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // a-file is an ordinary file, so no folder can be made below it. The arguments themselves
        // are in order, hence exit code 1 and not 2.
        const Outcome o = extract({"--out", work.filePath(QStringLiteral("a-file/pictures")),
                                   QStringLiteral(GLINTMARK_BUILD_DIR "/bin/Samples/flyer.pub")});
        QCOMPARE(o.exitCode, 1);
        QVERIFY2(o.err.contains("cannot make the output folder"), o.err.constData());
    }

    // Standard output that cannot take what is written (a full disk) is
    // said, and the run does not succeed, whatever was written there.
    void writesToStandardOutputAreChecked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("help") << QStringList{"--help"};
        QTest::newRow("version") << QStringList{"--version"};
        QTest::newRow("list") << QStringList{"--list", QStringLiteral(GLINTMARK_BUILD_DIR "/bin/Samples")};
        QTest::newRow("list-pictures") << QStringList{"--list-pictures",
                                                      QStringLiteral(GLINTMARK_BUILD_DIR "/bin/Samples")};
        QTest::newRow("json") << QStringList{"--json", "--out", "OUT",
                                             QStringLiteral(GLINTMARK_BUILD_DIR "/bin/Samples/flyer.pub")};
    }
    void writesToStandardOutputAreChecked()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("No /dev/full here");
        QFETCH(QStringList, arguments);
        QTemporaryDir work;
        arguments.replaceInStrings(QStringLiteral("OUT"), work.path());
        QProcess p;
        p.setProcessEnvironment(testing::extractEnvironment());
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"), arguments);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(p.readAllStandardError().contains("write error on standard output"), "not said");
    }
};

QTEST_MAIN(TestExtractCommand)
#include "test_extract_command.moc"
