#include "extract/batch_run.h"
#include "support/fakes.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::testing;

namespace {

struct Bench {
    FakeClipboard clipboard;
    FakeClock clock;
    FakeEventLoop loop{&clock};
    RecordingReporter reporter;
    FakeDialogs dialogs;
    FixedOutputOptions options;
    FakeDocumentList list;
    FakeRunView view;
    ScriptedPublisher publisher{clipboard, ScriptedDocument{{{ScriptedShape{}}}}};
    PictureWriter writer{options, loop};
    DocumentWalk walk{publisher, options, writer, reporter, loop};
    PublisherChecks checks{publisher, dialogs, QStringLiteral("Short")};
    BatchRun run{list, options, view, dialogs, checks, walk, loop, reporter, QStringLiteral("Short")};
};

} // namespace

// The temporary folder is shared by all the tests and keeps their pictures until the end, so tests
// use document names or subfolders of their own.
class TestBatchRun : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void emptyListSaysSoAndResets()
    {
        Bench b;
        b.run.start();
        QCOMPARE(b.dialogs.texts(), QStringList{"No files added."});
        QCOMPARE(b.dialogs.messages.first().caption, QStringLiteral("Short"));
        QVERIFY(!b.run.isRunning());
        // The run ends before the publisher is touched at all.
        QVERIFY(b.publisher.calls.isEmpty());
    }

    void missingFolderIsCheckedOnlyForChosenFolder()
    {
        Bench b;
        b.list.items = {dir.filePath("a.pub")};
        b.options.folder = dir.filePath("missing");
        b.publisher.running = true; // never asked: the folder check comes first
        b.run.start();
        QCOMPARE(b.dialogs.texts(), QStringList{"Folder does not exist. Please select another folder."});

        // With pictures going beside their documents, the empty folder setting must not stop the
        // run. The document itself is never created on disk; only its path matters to the scripted
        // publisher.
        Bench beside;
        beside.list.items = {dir.filePath("a.pub")};
        beside.options.chosenFolder = false;
        beside.options.beside = true;
        beside.options.folder = QString();
        beside.run.start();
        QCOMPARE(beside.dialogs.texts(), QStringList{"Done."});
        QVERIFY(QFile::exists(dir.filePath("a-1.bmp")));
    }

    void progressValuesAndTexts()
    {
        Bench b;
        b.options.folder = dir.path();
        b.list.items = {dir.filePath("one.pub"), dir.filePath("two.pub"), dir.filePath("three.pub")};
        b.run.start();
        // The values fit (k + 1) / (n + 1) for document k of n: with three documents 2/4, 3/4 and
        // 4/4 give 50, 75 and 100. The closing 0 and the text "Progress Bar" put the view back to
        // rest.
        QCOMPARE(b.view.values, (QList<double>{50, 75, 100, 0}));
        QCOMPARE(b.view.texts,
                 (QStringList{"Processing: one.pub", "Processing: two.pub", "Processing: three.pub", "Progress Bar"}));
        QCOMPARE(b.view.pointers.last(), Pointer::Default);
        QCOMPARE(b.dialogs.texts(), QStringList{"Done."});
        QVERIFY(QFile::exists(dir.filePath("three-1.bmp")));
        QVERIFY(!b.run.isRunning());
        // Done, the window no longer holds the folder: another run may write there.
        FolderLock another;
        // The bench is still alive here, so the folder must have been released by the end of the
        // run and not by a destructor.
        QCOMPARE(another.tryTake(dir.path()), FolderLock::Outcome::Taken);
    }

    // Pictures that could not be written are told once for the run, before
    // "Done.", not once per picture and never not at all.
    void unwrittenPicturesAreToldOnceBeforeDone()
    {
        Bench b;
        // Two shapes per document, so the long name accounts for both failures and fine.pub still
        // gets its second picture.
        b.publisher.document_ = ScriptedDocument{{{ScriptedShape{}, ScriptedShape{}}}};
        b.options.folder = dir.path();
        // 252 letters plus "-1.bmp" make 258 bytes, just over the limit of 255.
        const QString longName = QString(252, QLatin1Char('n'));
        b.list.items = {dir.filePath(longName + QStringLiteral(".pub")), dir.filePath(QStringLiteral("fine.pub"))};
        b.run.start();
        QCOMPARE(b.dialogs.texts(),
                 (QStringList{"2 pictures could not be written: the file name is longer than the 255 bytes a file "
                              "system allows.",
                              "Done."}));
        QCOMPARE(b.dialogs.messages.first().icon, MessageIcon::Exclamation);
        QVERIFY(QFile::exists(dir.filePath("fine-2.bmp")));

        b.list.items = {dir.filePath(QStringLiteral("fine.pub"))}; // a new run starts its count afresh
        b.run.start();
        // The fake keeps the messages of both runs; mid(2) skips the two from the first.
        QCOMPARE(b.dialogs.texts().mid(2), QStringList{"Done."});
    }

    // Two documents of one name give two sets of pictures in one folder;
    // names that differ only in case are one name, as most folders take them.
    // A picture whose Copy failed on damaged data is told by its box as it
    // happens, and not again in the closing count; one that could not be
    // written is told there.
    void aDamagedPictureIsToldOnce()
    {
        Bench b;
        b.options.folder = dir.filePath(QStringLiteral("damaged"));
        QVERIFY(QDir().mkpath(b.options.folder));
        // Makes the copy step fail with an error, while the rest of the document goes on as
        // scripted.
        b.publisher.failures.failing.insert(QStringLiteral("copy"),
                                            RunError{error_number::invalidPicture, QStringLiteral("Invalid picture")});
        b.list.items = {QStringLiteral("/a/broken.pub")};
        b.run.start();
        QCOMPARE(b.reporter.lines(), QStringList{"120:481"});
        QCOMPARE(b.dialogs.texts(), QStringList{"Done."});
        QCOMPARE(b.walk.record().failedInRun(), 1); // still counted, for the command line's JSON
    }

    // Numbers are given per name across the whole run, ignoring case: brochure takes (2), so the
    // third document takes (3). The written name keeps its own document's case.
    void sameNamesAreToldApart_data()
    {
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("same") << QStringList{"/a/Publication1.pub", "/b/Publication1.pub"}
                              << QStringList{"Publication1 (2)-1.bmp", "Publication1-1.bmp"};
        QTest::newRow("case") << QStringList{"/a/Brochure.pub", "/b/brochure.pub", "/c/Brochure.pub"}
                              << QStringList{"Brochure (3)-1.bmp", "Brochure-1.bmp", "brochure (2)-1.bmp"};
    }
    void sameNamesAreToldApart()
    {
        QFETCH(QStringList, documents);
        QFETCH(QStringList, files);
        Bench b;
        // Each row needs an empty folder of its own, because the whole file listing is compared
        // and pictures from other tests would spoil it.
        b.options.folder = dir.filePath(QStringLiteral("same-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(b.options.folder));
        b.list.items = documents;
        b.run.start();
        QStringList written = QDir(b.options.folder).entryList(QDir::Files);
        // Both lists are sorted the same way, so the order in which the folder is listed does not
        // matter.
        written.sort(Qt::CaseInsensitive);
        files.sort(Qt::CaseInsensitive);
        QCOMPARE(written, files);
    }

    void oneDocumentShowsHundred()
    {
        Bench b;
        b.options.folder = dir.path();
        b.list.items = {dir.filePath("solo.pub")};
        b.run.start();
        // The same rule with one document: 2/2 is 100 at once, then the reset to 0.
        QCOMPARE(b.view.values, (QList<double>{100, 0}));
    }

    void publisherRunningAsks()
    {
        for (MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
            Bench b;
            b.options.folder = dir.path();
            b.list.items = {dir.filePath("p.pub")};
            b.publisher.running = true;
            b.dialogs.answers = {answer};
            b.run.start();
            QCOMPARE(b.dialogs.messages.first().buttons, MessageButtons::YesNo);
            QCOMPARE(b.dialogs.messages.first().text,
                     QStringLiteral("Publisher may be open. It is recommended that you close Publisher first.\r\n\r\n"
                                    "Would you like to proceed anyway?"));
            // After No the question is the only message; after Yes "Done." follows it.
            QCOMPARE(b.dialogs.messages.size(), answer == MessageAnswer::Yes ? 2 : 1);
            QVERIFY(!b.run.isRunning());
        }
    }

    void secondClickDuringRunIsIgnored()
    {
        Bench b;
        b.options.folder = dir.path();
        b.list.items = {dir.filePath("r1.pub"), dir.filePath("r2.pub")};
        int nested = 0;
        b.loop.onYield = [&] {
            // Calls start from inside the running start. The counter limits this to the first
            // yield, so the test cannot recurse without end if the second call were ever let
            // through.
            if (nested++ == 0)
                b.run.start(); // a click arriving during a yield
        };
        b.run.start();
        QCOMPARE(b.dialogs.texts(), QStringList{"Done."});
        // One create for each of the two documents; a nested run would add more.
        QCOMPARE(b.publisher.calls.count(QStringLiteral("create")), 2);
    }

    void itemsRemovedDuringRunAreReportedAndRepeated()
    {
        Bench b;
        b.options.folder = dir.path();
        b.list.items = {dir.filePath("x1.pub"), dir.filePath("x2.pub")};
        bool removed = false;
        b.loop.onYield = [&] {
            if (!removed) {
                removed = true;
                // Leaves x1 alone in the list after the run has begun with two documents.
                b.list.items.removeLast();
            }
        };
        b.run.start();
        QCOMPARE(b.reporter.lines(), QStringList{"114:9"});
        QCOMPARE(b.reporter.reports.first().location,
                 QStringLiteral("in Fotoquarry2021/08/31.Form1.PushButton2_Click "));
        // The run does not stop at the missing item: it makes one report, and x1 is opened a
        // second time. This pins the present behaviour, so a change that ends the run early fails
        // here.
        QCOMPARE(b.publisher.calls.count("open " + dir.filePath("x1.pub")), 2);
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc file must be included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBatchRun)
#include "test_batch_run.moc"
