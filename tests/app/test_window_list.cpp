// The window's list and its runs: adding documents by dialog, folder, drop
// and command line, reordering and removing them, the samples, and runs
// over them, driven by object name.
#include "app/main_window.h"
#include "samples/scramble.h"
#include "support/engine_run.h"
#include "support/fakes.h"
#include "window_harness.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::testing;
using glintmark::testing::window::Harness;
using glintmark::testing::window::picture;

class TestWindowList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removingAndClearing()
    {
        Harness h;
        MainWindow& w = h.open();
        for (const char* p : {"a.pub", "b.pub", "c.pub"})
            w.appendItem(QString::fromLatin1(p));
        h.list()->setFocus();
        QTest::keyClick(h.list(), Qt::Key_Delete); // nothing selected: nothing removed
        QCOMPARE(w.itemCount(), 3);
        h.list()->topLevelItem(1)->setSelected(true);
        QTest::keyClick(h.list(), Qt::Key_F5);
        QCOMPARE(w.itemCount(), 3);
        QTest::keyClick(h.list(), Qt::Key_Delete);
        QCOMPARE(h.texts(), (QStringList{"a.pub", "c.pub"}));

        w.setPointer(Pointer::Hourglass); // a run in progress
        h.list()->topLevelItem(0)->setSelected(true);
        QTest::keyClick(h.list(), Qt::Key_Delete);
        w.removeSelectedItem();
        h.find<QPushButton>("PushButton3")->click();
        QCOMPARE(w.itemCount(), 2);

        w.setPointer(Pointer::Default);
        w.removeSelectedItem(); // as a double-click does
        QCOMPARE(h.texts(), QStringList{"c.pub"});
        h.find<QPushButton>("PushButton3")->click();
        QCOMPARE(w.itemCount(), 0);
        w.removeSelectedItem(); // empty list: nothing happens
        QCOMPARE(w.itemCount(), 0);
        QVERIFY(h.dialogs.messages.isEmpty());
    }

    void dragReorders_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("selected");
        const QStringList abcd{"A", "B", "C", "D"};
        QTest::newRow("slow walk") << abcd << QList<int>{1, 2, 3} << QStringList{"B", "C", "D", "A"} << "A";
        QTest::newRow("jump") << abcd << QList<int>{3} << QStringList{"D", "B", "C", "A"} << "A";
        QTest::newRow("equal texts never swap")
            << QStringList{"same", "same", "other"} << QList<int>{1} << QStringList{"same", "same", "other"} << "same";
    }
    void dragReorders()
    {
        QFETCH(QStringList, items);
        QFETCH(QList<int>, path);
        QFETCH(QStringList, expected);
        QFETCH(QString, selected);
        Harness h;
        MainWindow& w = h.open();
        for (const QString& item : items)
            w.appendItem(item);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget* viewport = h.list()->viewport();
        auto centre = [&](int row) { return h.list()->visualItemRect(h.list()->topLevelItem(row)).center(); };
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre(0));
        for (int row : path) {
            QMouseEvent move(QEvent::MouseMove, centre(row), viewport->mapToGlobal(centre(row)), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(path.last()));
        QCOMPARE(h.texts(), expected);
        QCOMPARE(h.list()->selectedItems().first()->text(0), selected);
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor); // released: the arrow again
    }

    void pointerFollowsTheMouse()
    {
        Harness h;
        MainWindow& w = h.open();
        QMouseEvent overButton(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(h.find<QPushButton>("PushButton2"), &overButton);
        QCOMPARE(w.pointer(), Pointer::Custom);
        QMouseEvent overFrame(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(h.find<QGroupBox>("Frame3"), &overFrame);
        QCOMPARE(w.pointer(), Pointer::Default);
        w.setPointer(Pointer::Hourglass); // busy: hovering changes nothing
        QMouseEvent again(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(h.find<QPushButton>("PushButton1"), &again);
        QMouseEvent onWindow(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&w, &onWindow);
        QCOMPARE(w.pointer(), Pointer::Hourglass);
    }

    void runOverScriptedDocuments()
    {
        Harness h;
        QTemporaryDir out;
        MainWindow& w = h.open();
        h.find<QLineEdit>("Text1")->setText(out.path() + QLatin1Char('/'));
        h.find<QRadioButton>("Option2")->click();
        w.appendItem(QStringLiteral("/docs/one.pub"));
        w.appendItem(QStringLiteral("/docs/two.pub"));
        QList<int> progress;
        QStringList texts;
        QStringList current; // the row selected as the run works on it
        int nestedClicks = 0;
        h.loop.onYield = [&] {
            if (QTreeWidgetItem* row = h.list()->currentItem();
                row && current.value(current.size() - 1) != row->text(0))
                current.append(row->text(0));
            progress.append(h.find<QProgressBar>("ProgressBar1")->value());
            texts.append(h.find<QProgressBar>("ProgressBar1")->format());
            QCOMPARE(w.pointer(), Pointer::Hourglass);
            if (nestedClicks++ == 0)
                h.find<QPushButton>("PushButton2")->click(); // ignored: a run is in progress
        };
        h.find<QPushButton>("PushButton2")->click();
        QCOMPARE(progress.first(), 66);
        QVERIFY(texts.contains(QStringLiteral("Processing: one.pub")));
        QVERIFY(texts.contains(QStringLiteral("Processing: two.pub")));
        QCOMPARE(current, (QStringList{"/docs/one.pub", "/docs/two.pub"}));
        QCOMPARE(h.dialogs.texts(), QStringList{"Done."});
        QCOMPARE(h.find<QProgressBar>("ProgressBar1")->format(), QStringLiteral("Progress Bar"));
        QCOMPARE(h.find<QProgressBar>("ProgressBar1")->value(), 0);
        QCOMPARE(w.pointer(), Pointer::Default);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{"one-1.jpg", "one-2.jpg", "two-1.jpg", "two-2.jpg"}));
    }

    void emptyListAndMissingFolder()
    {
        Harness h;
        MainWindow& w = h.open();
        h.find<QPushButton>("PushButton2")->click();
        w.appendItem(QStringLiteral("/docs/x.pub"));
        h.find<QLineEdit>("Text1")->setText(QStringLiteral("/no/such/folder/"));
        h.find<QPushButton>("PushButton2")->click();
        QCOMPARE(h.dialogs.texts(),
                 (QStringList{"No files added.", "Folder does not exist. Please select another folder."}));
        QVERIFY(!w.isRunning());
    }

    void realRunOverACorpusDocument()
    {
        if (corpusFolder().isEmpty())
            QSKIP("The shared Publisher corpus is not here");
        Harness h;
        QtEventLoop realLoop;
        built_in::BuiltInPublisher builtIn(readerProgram(), realLoop);
        h.window = std::make_unique<MainWindow>(
            WindowServices{h.dialogs, h.settings, h.shell, builtIn, h.clock, realLoop, h.attributes});
        h.window->load();
        QTemporaryDir out;
        h.find<QLineEdit>("Text1")->setText(out.path());
        h.window->appendItem(corpusFolder() + QStringLiteral("/libmspub-test/2.0/origami.pub"));
        h.find<QPushButton>("PushButton2")->click();
        QCOMPARE(h.dialogs.texts(), QStringList{"Done."});
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(files, (QStringList{"origami-1.bmp", "origami-2.bmp", "origami-3.bmp"}));
        QVERIFY(!QImage(out.filePath("origami-1.bmp")).isNull());
    }

    void addFilesFromTheOpenDialog()
    {
        Harness h;
        MainWindow& w = h.open();
        h.dialogs.openFilesAnswers = {{QStringLiteral("C:\\Docs\\a.pub")},
                                      {QStringLiteral("C:\\Docs") + QChar(u'\0') + "a.pub" + QChar(u'\0') + "b.pub"},
                                      {QStringLiteral("C:\\") + QChar(u'\0') + "a.pub" + QChar(u'\0') + "b.pub"},
                                      {QString()},
                                      {QString(), 20476}};
        for (int i = 0; i < 5; ++i)
            h.find<QPushButton>("PushButton1")->click();
        QCOMPARE(h.texts(),
                 (QStringList{"C:\\Docs\\a.pub", "C:\\Docs\\a.pub", "C:\\Docs\\b.pub", "C:\\a.pub", "C:\\b.pub"}));
        const OpenFilesRequest& r = h.dialogs.openFilesRequests.first();
        QCOMPARE(r.title, QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files"));
        QCOMPARE(r.filter, QStringLiteral("Publisher Documents (*.pub)|*.pub"));
        QCOMPARE(r.flags, 2621953);
        QCOMPARE(h.dialogs.texts(),
                 QStringList{"You've selected too many files to add.\r\rPlease try adding via "
                             "the \"Add All\" button."});
        QCOMPARE(w.itemCount(), 5);
    }

    void addAllFilesInFolderAndDrops()
    {
        Harness h;
        MainWindow& w = h.open();
        QTemporaryDir tree;
        QDir root(tree.path());
        QVERIFY(root.mkpath("B/D") && root.mkpath("C"));
        for (const char* f : {"top.pub", "~$lock.pub", "notes.txt", "B/b.PUB", "C/c.pub", "B/D/d.pub", ".hidden.pub"}) {
            QFile file(root.filePath(QString::fromLatin1(f)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        h.dialogs.promptAnswers = {QStringLiteral("pub")};
        h.dialogs.folderAnswers = {tree.path()};
        h.find<QPushButton>("PushButton4")->click();
        QStringList got = h.texts();
        QCOMPARE(got.size(), 4);
        QCOMPARE(got.first(), root.filePath("top.pub"));  // the chosen folder first
        QCOMPARE(got.last(), root.filePath("B/D/d.pub")); // the deepest level last
        QCOMPARE(h.settings.values.value("Extension"), QStringLiteral("pub"));
        QCOMPARE(h.settings.values.value("LastFolder"), tree.path());
        QCOMPARE(w.pointer(), Pointer::Default);

        // Drops are taken by the list alone, and only lists of local files.
        w.clearList();
        QWidget* list = h.list()->viewport();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(root.filePath("C")), QUrl::fromLocalFile(root.filePath("notes.txt"))});
        QDragEnterEvent offer(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list, &offer);
        QVERIFY(offer.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list, &drop);
        QCOMPARE(h.texts(), (QStringList{root.filePath("C/c.pub"), root.filePath("notes.txt")}));

        QVERIFY(!w.acceptDrops());
        QVERIFY(!h.find<QPushButton>("PushButton2")->acceptDrops());
        // A drag that carries files and text (as file managers send) leaves the folder box alone.
        auto* folder = h.find<QLineEdit>("Text1");
        const QString folderBefore = folder->text();
        QMimeData both;
        both.setUrls({QUrl::fromLocalFile(root.filePath("top.pub"))});
        both.setText(root.filePath("top.pub"));
        QDragEnterEvent toFolder(QPoint(5, 5), Qt::CopyAction, &both, Qt::LeftButton, {});
        QApplication::sendEvent(folder, &toFolder);
        QVERIFY(!toFolder.isAccepted());
        QDropEvent dropOnFolder(QPointF(5, 5), Qt::CopyAction, &both, Qt::LeftButton, {});
        QApplication::sendEvent(folder, &dropOnFolder);
        QCOMPARE(folder->text(), folderBefore);

        auto offered = [&](QMimeData& offer) {
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &offer, Qt::LeftButton, {});
            QApplication::sendEvent(list, &enter);
            return enter.isAccepted();
        };
        QMimeData text;
        text.setText(QStringLiteral("just text"));
        QVERIFY(!offered(text));
        QMimeData web;
        web.setUrls({QUrl::fromLocalFile(root.filePath("top.pub")), QUrl(QStringLiteral("https://example.org/a.pub"))});
        QVERIFY(!offered(web));
    }

    // What Explorer's verb and a file manager pass on the command line is
    // taken as a drop of it: folders searched, files listed, relative paths
    // from the current folder.
    void pathsGivenOnTheCommandLine()
    {
        Harness h;
        MainWindow& w = h.open();
        QTemporaryDir tree;
        QDir root(tree.path());
        QVERIFY(root.mkpath("F/G"));
        for (const char* f : {"one.pub", "F/two.pub", "F/G/three.pub", "F/notes.txt"}) {
            QFile file(root.filePath(QString::fromLatin1(f)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tree.path()));
        w.addPathsGiven({QStringLiteral("one.pub"), root.filePath("F"), QString()});
        QDir::setCurrent(before);
        // A folder gives what a dropped one gives: every file under it.
        QStringList got = h.texts();
        QCOMPARE(got.takeFirst(), root.filePath("one.pub"));
        got.sort();
        QCOMPARE(
            got,
            (QStringList{root.filePath("F/G/three.pub"), root.filePath("F/notes.txt"), root.filePath("F/two.pub")}));
    }

    void samplesAreRecordedOnceAndLoaded()
    {
        Harness h;
        const QDir samples(h.install.path());
        QVERIFY(h.installSamples());
        h.open();
        const QString recorded = h.settings.values.value("Snapshot");
        QVERIFY(!recorded.isEmpty());
        QCOMPARE(h.settings.writes.count(QStringLiteral("Snapshot=") + recorded), 1);
        h.open(); // a second start does not record again
        QCOMPARE(h.settings.writes.filter(QStringLiteral("Snapshot=")).size(), 1);

        h.window->appendItem(samples.filePath("Samples/news.pub")); // already listed by hand
        h.dialogs.answers = {MessageAnswer::Yes, MessageAnswer::No};
        h.find<QPushButton>("PushButton5")->click();
        h.find<QPushButton>("PushButton5")->click();
        QCOMPARE(h.texts(), (QStringList{samples.filePath("Samples/news.pub"), samples.filePath("Samples/flyer.pub")}));
        QCOMPARE(h.dialogs.messages.size(), 2);
        QCOMPARE(h.dialogs.messages.first().buttons, MessageButtons::YesNo);
        QCOMPARE(h.shell.opened, QStringList{samples.filePath("Samples") + QDir::separator()});
    }

    // A copy run from its unzipped folder lists its own samples, whether the
    // settings hold another copy's snapshot or none this copy can use.
    void samplesAreThisCopysOwn_data()
    {
        QTest::addColumn<QString>("snapshot"); // "other": another copy's; "none": unreadable
        QTest::newRow("another copy's snapshot") << "other";
        QTest::newRow("a snapshot of nothing") << "none";
    }
    void samplesAreThisCopysOwn()
    {
        QFETCH(QString, snapshot);
        Harness h;
        const QDir samples(h.install.path());
        QVERIFY(h.installSamples());
        QTemporaryDir other;
        QVERIFY(QDir(other.path()).mkpath("Samples"));
        QFile elsewhere(other.filePath("Samples/flyer.pub"));
        QVERIFY(elsewhere.open(QIODevice::WriteOnly));
        const QString recorded = snapshot == QLatin1String("other")
            ? QDir::toNativeSeparators(other.filePath("Samples/flyer.pub"))
            : QStringLiteral("False");
        h.settings.values.insert(QStringLiteral("Snapshot"), scrambleText(recorded, QStringLiteral("quillnet")));
        h.open();
        h.dialogs.answers = {MessageAnswer::No};
        h.find<QPushButton>("PushButton5")->click();
        const QStringList expected = snapshot == QLatin1String("other")
            ? QStringList{QDir::toNativeSeparators(samples.filePath("Samples/flyer.pub"))}
            : QStringList{QDir::toNativeSeparators(samples.filePath("Samples/flyer.pub")),
                          QDir::toNativeSeparators(samples.filePath("Samples/news.pub"))};
        QCOMPARE(h.texts(), expected);
    }
};

QTEST_MAIN(TestWindowList)
#include "test_window_list.moc"
