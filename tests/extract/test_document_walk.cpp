#include "extract/document_walk.h"
#include "support/fakes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::testing;

namespace {

ScriptedShape picture(QColor c = Qt::red)
{
    return {ScriptedShape::Kind::Picture, c, {}};
}
// A text box gives no file of its own but still uses up a number; each colour in inlines stands
// for one picture inside it.
ScriptedShape textBox(QList<QColor> inlines = {})
{
    return {ScriptedShape::Kind::Text, Qt::black, inlines};
}

// Runs one document through the walk and records where the writer was asked
// to write.
struct WalkRun {
    // Members are built in the order they are declared: loop takes the address of clock, and
    // publisher takes clipboard, so both must stay above their users.
    FakeClipboard clipboard;
    FakeClock clock;
    FakeEventLoop loop{&clock};
    RecordingReporter reporter;
    FixedOutputOptions options;
    ScriptedPublisher publisher;
    QStringList written;
    QStringList attempted;
    int picturesNotWritten = 0;
    QString documentFailures;

    explicit WalkRun(ScriptedDocument doc) : publisher(clipboard, std::move(doc)) { }

    void run(const QString& path)
    {
        PictureWriter writer(options, loop);
        RecordingWritingListener names;
        writer.setListener(names);
        DocumentWalk walk(publisher, options, writer, reporter, loop);
        walk.extractImagesByFile(path);
        written = names.writtenNames;
        attempted = names.attemptedNames;
        picturesNotWritten = walk.record().failedInRun();
        documentFailures = walk.record().documentFailures();
    }
};

} // namespace

class TestDocumentWalk : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void numbersAcrossPagesWithGaps()
    {
        WalkRun r({{{picture(), textBox(), picture(Qt::blue)}, {picture(Qt::green)}}});
        r.options.format = FileFormat::Jpeg;
        r.options.chosenFolder = false;
        r.options.beside = false;
        const QString doc = dir.filePath(QStringLiteral("news.pub"));
        QList<qsizetype> callsAtYield; // how many calls Publisher had had at each turn of the loop
        r.loop.onYield = [&] { callsAtYield.append(r.publisher.calls.size()); };
        r.run(doc);
        const QString stem = dir.filePath(QStringLiteral("news"));
        QCOMPARE(r.written, (QStringList{stem + "-1.jpg", stem + "-3.jpg", stem + "-4.jpg"}));
        QVERIFY(r.reporter.reports.isEmpty());
        QCOMPARE(QImage(stem + "-4.jpg").size(), QSize(8, 6));
        QCOMPARE(r.publisher.calls.first(), QStringLiteral("create"));
        QCOMPARE(r.publisher.calls.last(), QStringLiteral("quit"));
        // The window turns after every shape's copy, before Publisher is asked anything more.
        for (qsizetype i = 0; i < r.publisher.calls.size(); ++i)
            if (r.publisher.calls.at(i).startsWith(QLatin1String("copy ")))
                QVERIFY2(callsAtYield.contains(i + 1), qPrintable(r.publisher.calls.at(i)));
    }

    void inlinePicturesFollowTheirTextBox()
    {
        // The text box takes number 1, and its inline pictures follow as 2 (red) and 3 (blue).
        WalkRun r({{{textBox({Qt::red, Qt::blue})}}});
        r.options.chosenFolder = true;
        r.options.folder = dir.path() + QLatin1Char('/');
        r.run(QStringLiteral("/elsewhere/b.pub"));
        QCOMPARE(r.written, (QStringList{dir.filePath("b-2.bmp"), dir.filePath("b-3.bmp")}));
        // A bitmap keeps its colours exactly, so one pixel is enough to tell that number 3 is the
        // second inline picture.
        QCOMPARE(QColor(QImage(dir.filePath("b-3.bmp")).pixel(0, 0)), QColor(Qt::blue));
    }

    void noFormatWritesNothingButCounts()
    {
        WalkRun r({{{picture(), picture()}}});
        r.options.format = std::nullopt;
        r.options.chosenFolder = false;
        r.run(dir.filePath(QStringLiteral("n.pub")));
        QVERIFY(r.written.isEmpty());
        r.options.format = FileFormat::Bmp;
        r.written.clear();
        r.run(dir.filePath(QStringLiteral("n.pub")));
        QCOMPARE(r.written.size(), 2);
    }

    void outputNames_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("jpg");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chosen folder trailing backslash") << R"(C:\a\b.pub)" << true << true << false << R"(D:\out\)"
                                                          << R"(D:\out\b-1.jpg)";
        QTest::newRow("beside, bmp") << R"(C:\a\b.pub)" << false << false << true << ""
                                     << R"(C:\a\b-1.bmp)";
        QTest::newRow("network beside") << R"(\\srv\share\x.pub)" << true << false << true << ""
                                        << R"(\\srv\share\x-1.jpg)";
        QTest::newRow("dotted folder") << R"(C:\old.web\doc)" << true << false << false << ""
                                       << R"(C:\old-1.jpg)";
        QTest::newRow("slash chosen") << "/home/u/a/b.pub" << true << true << false << "/tmp/out/"
                                      << "/tmp/out/b-1.jpg";
        QTest::newRow("slash chosen, no trailing slash") << "/home/u/a/b.pub" << true << true << false << "/tmp/out"
                                                         << "/tmp/out/b-1.jpg";
        QTest::newRow("slash beside") << "/home/u/a/b.pub" << false << false << true << ""
                                      << "/home/u/a/b-1.bmp";
    }
    void outputNames()
    {
        QFETCH(QString, document);
        QFETCH(bool, jpg);
        QFETCH(bool, chosen);
        QFETCH(bool, beside);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        WalkRun r({{{picture()}}});
        r.options.format = jpg ? FileFormat::Jpeg : FileFormat::Bmp;
        r.options.chosenFolder = chosen;
        r.options.beside = beside;
        r.options.folder = folder;
        r.run(document);
        QCOMPARE(r.attempted, QStringList{expected});
        QVERIFY(r.reporter.reports.isEmpty());
    }

    void documentWithoutDotReportsAndKeepsTheLastName()
    {
        WalkRun r({{{picture(), picture()}}});
        r.options.chosenFolder = false;
        r.run(QStringLiteral("/tmp/nodot"));
        // Each entry is the reported line and the error number. Error 5 comes once per picture, so
        // the first failure does not end the walk.
        QCOMPARE(r.reporter.lines(), (QStringList{"142:5", "142:5"}));
        // No name had been made before the failure, so the name kept for both attempts is still
        // the empty one.
        QCOMPARE(r.attempted, (QStringList{"", ""}));
    }

    void failingCallsAreReportedInOrder_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("reports");
        // A failed step leaves its object unset, and later steps that need it fail with 91.
        // Without the application object, even quitting at 208 fails.
        QTest::newRow("create") << "create" << QStringList{"100:429", "102:91", "108:91", "114:91", "206:91", "208:91"};
        // Here the application object exists, so quitting works and 208 is absent.
        QTest::newRow("open") << "open" << QStringList{"102:53", "108:91", "114:91", "206:91"};
        QTest::newRow("pages") << "pages" << QStringList{"108:91", "114:91", "206:91"};
        // Counting shapes happens once per page, and the document has two pages.
        QTest::newRow("count") << "count" << QStringList{"114:91", "114:91"};
        // Copying happens once per shape: two on the first page and one on the second give three
        // reports.
        QTest::newRow("copy") << "copy" << QStringList{"120:521", "120:521", "120:521"};
        QTest::newRow("quit") << "quit" << QStringList{"208:462"};
    }
    void failingCallsAreReportedInOrder()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, reports);
        WalkRun r({{{picture(), textBox()}, {picture()}}});
        const QMap<QString, RunError> errorsByCall{
            {"create", errors::cannotCreateObject()}, {"open", errors::fileNotFound("x")},
            {"pages", errors::objectNotSet()},        {"count", errors::objectNotSet()},
            {"copy", errors::clipboardBusy()},        {"quit", RunError{462, "The remote server is unavailable"}}};
        r.publisher.failures.failing.insert(failing, errorsByCall.value(failing));
        r.run(dir.filePath(QStringLiteral("f.pub")));
        QCOMPARE(r.reporter.lines(), reports);
        for (const ErrorReport& report : r.reporter.reports)
            QCOMPARE(report.location, QStringLiteral("in Fotoquarry2021/08/31.Publisher1.ExtractImagesByFile "));
    }

    // A picture the backend could not draw is lost: counted with those that
    // could not be written, so the run never ends as if all were there.
    void picturesThatCannotBeDrawnAreCountedAsLost_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("reason");
        QTest::newRow("damaged data") << error_number::invalidPicture << 2
                                      << "2 of 2 pictures could not be written: the picture's data is damaged";
        QTest::newRow("too large") << error_number::outOfMemory << 2
                                   << "2 of 2 pictures could not be written: the picture is too large to draw";
        // The walk goes by the error number: both copies fail here too, but a busy clipboard adds
        // nothing to the lost count and leaves the reason empty.
        QTest::newRow("clipboard busy: not a lost picture") << error_number::clipboardBusy << 0 << "";
    }
    void picturesThatCannotBeDrawnAreCountedAsLost()
    {
        QFETCH(int, number);
        QFETCH(int, lost);
        QFETCH(QString, reason);
        WalkRun r({{{picture()}, {picture()}}});
        r.publisher.failures.failing.insert(QStringLiteral("copy"), RunError{number, QStringLiteral("no")});
        r.options.chosenFolder = false;
        r.run(dir.filePath(QStringLiteral("lost.pub")));
        QCOMPARE(r.picturesNotWritten, lost);
        QCOMPARE(r.documentFailures, reason);
    }

    void failingCopyStillWritesWhatTheClipboardHolds()
    {
        WalkRun r({{{picture()}}});
        r.publisher.failures.failing.insert(QStringLiteral("copy"), errors::clipboardBusy());
        r.clipboard.content = Picture::ofBitmap(solidImage(Qt::yellow));
        r.options.chosenFolder = false;
        r.run(dir.filePath(QStringLiteral("left.pub")));
        QCOMPARE(r.written, QStringList{dir.filePath(QStringLiteral("left-1.bmp"))});
    }
};

QTEST_GUILESS_MAIN(TestDocumentWalk)
#include "test_document_walk.moc"
