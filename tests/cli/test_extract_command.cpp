// glintmark-extract as a user runs it: exit codes, where pictures go, the
// summary, and plain errors.
#include "cli/extract_command.h"
#include "support/engine_run.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

Outcome extract(const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GLINTMARK_READER"), testing::readerProgram());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"), arguments);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QString corpus(const QString& relative)
{
    return testing::corpusFolder() + QLatin1Char('/') + relative;
}

} // namespace

class TestExtractCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("bad format") << QStringList{"--format", "png", "x.pub"};
        QTest::newRow("quality 0") << QStringList{"--quality", "0", "x.pub"};
        QTest::newRow("quality text") << QStringList{"--quality", "high", "x.pub"};
        QTest::newRow("unknown option") << QStringList{"--fast", "x.pub"};
        QTest::newRow("out without folder") << QStringList{"x.pub", "--out"};
    }
    void badUsage()
    {
        QFETCH(QStringList, arguments);
        cli::CommandLine command;
        QVERIFY(cli::parseCommandLine(arguments, command).has_value());
        const Outcome o = extract(arguments);
        QCOMPARE(o.exitCode, 2);
        QVERIFY(o.err.contains("Usage: glintmark-extract"));
    }

    void helpExitsZero()
    {
        const Outcome o = extract({QStringLiteral("--help")});
        QCOMPARE(o.exitCode, 0);
        QVERIFY(o.out.contains("--format jpg|bmp"));
    }

    void writesIntoOutFolderWithSummary()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir out;
        const Outcome o = extract({"--json", "--format", "bmp", "--out", out.path(),
                                   corpus("libmspub-test/2.0/origami.pub"), corpus("apache-poi/51318.pub")});
        QCOMPARE(o.exitCode, 0);
        const QJsonObject summary = QJsonDocument::fromJson(o.out).object();
        QCOMPARE(summary.value("documents").toInt(), 2);
        QCOMPARE(summary.value("pictures_written").toInt(), 4);
        QVERIFY(summary.value("failures").toArray().isEmpty());
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(files, (QStringList{"51318-14.bmp", "origami-1.bmp", "origami-2.bmp", "origami-3.bmp"}));
        QFile bmp(out.filePath("origami-2.bmp"));
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        QCOMPARE(bmp.read(2), QByteArray("BM"));
    }

    void picturesBesideEachDocumentAndFailuresExitOne()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir work;
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), work.filePath("good.pub")));
        QFile bad(work.filePath("bad.pub"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a document");
        bad.close();
        QVERIFY(QDir(work.path()).mkdir("sub"));
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), work.filePath("sub/deeper.PUB")));

        const Outcome listed = extract({"--list", work.path()});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts).size(), 3);

        const Outcome o = extract({"--json", work.path(), work.filePath("missing.pub")});
        QCOMPARE(o.exitCode, 1);
        QVERIFY(QFile::exists(work.filePath("good-14.jpg")));
        QVERIFY(QFile::exists(work.filePath("sub/deeper-14.jpg")));
        QVERIFY(!QFile::exists(work.filePath("bad-1.jpg")));
        QCOMPARE(o.err.count("bad.pub\" is not a Publisher document"), 1); // one line per damaged document
        QVERIFY(o.err.contains("missing.pub: no such file or folder"));
        const QJsonObject summary = QJsonDocument::fromJson(o.out).object();
        QCOMPARE(summary.value("failures").toArray().size(), 2);
        QCOMPARE(summary.value("pictures_written").toInt(), 2);
    }

    void sameNamesInOneOutFolderAreWarned()
    {
        if (testing::corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        QTemporaryDir work, out;
        QVERIFY(QDir(work.path()).mkpath("a") && QDir(work.path()).mkpath("b"));
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), work.filePath("a/same.pub")));
        QVERIFY(QFile::copy(corpus("apache-poi/51318.pub"), work.filePath("b/same.pub")));
        const Outcome o = extract({"--out", out.path(), work.filePath("a/same.pub"), work.filePath("b/same.pub")});
        QCOMPARE(o.exitCode, 0);
        QVERIFY2(o.err.contains("replaces a picture written earlier in this run"), o.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestExtractCommand)
#include "test_extract_command.moc"
