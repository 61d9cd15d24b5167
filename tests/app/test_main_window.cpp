// The real window, driven by object name with scripted dialogs and a
// temporary settings store.
#include "app/main_window.h"
#include "samples/scramble.h"
#include "support/engine_run.h"
#include "support/fakes.h"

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

namespace {

ScriptedShape picture(QColor c = Qt::red)
{
    return {ScriptedShape::Kind::Picture, c, {}};
}

struct Harness {
    QTemporaryDir install, desktop;
    FakeDialogs dialogs;
    FakeSettings settings;
    FakeDesktopShell shell;
    FakeClipboard clipboard;
    FakeClock clock;
    FakeEventLoop loop{&clock};
    NativeFileAttributes attributes;
    ScriptedPublisher publisher{clipboard, ScriptedDocument{{{picture(), picture(Qt::blue)}}}};
    std::unique_ptr<MainWindow> window;

    Harness()
    {
        shell.install = install.path();
        shell.desktop = desktop.path();
    }
    MainWindow& open(PublisherConnector* connector = nullptr)
    {
        window = std::make_unique<MainWindow>(
            WindowServices{dialogs, settings, shell, connector ? *connector : publisher, clock, loop, attributes});
        window->load();
        return *window;
    }
    template <typename T> T* find(const char* name) const
    {
        T* control = window->findChild<T*>(QLatin1String(name));
        Q_ASSERT(control);
        return control;
    }
    QTreeWidget* list() const { return find<QTreeWidget>("ListView1"); }
    // Two sample documents in the install folder's Samples.
    bool installSamples() const
    {
        const QDir folder(install.path());
        if (!folder.mkpath(QStringLiteral("Samples")))
            return false;
        for (const char* name : {"Samples/flyer.pub", "Samples/news.pub"})
            if (QFile file(folder.filePath(QString::fromLatin1(name))); !file.open(QIODevice::WriteOnly))
                return false;
        return true;
    }
    QStringList texts() const { return window->itemTexts(); }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlsCarryTheirNamesAndCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("1") << "PushButton1"
                           << "Add Publisher File(s)";
        QTest::newRow("2") << "PushButton2"
                           << "Start Extracting";
        QTest::newRow("3") << "PushButton3"
                           << "Clear List";
        QTest::newRow("4") << "PushButton4"
                           << "Add All Publisher Files In Folder";
        QTest::newRow("5") << "PushButton5"
                           << "Load Sample/Example Files";
        QTest::newRow("6") << "PushButton6"
                           << "...";
    }
    void controlsCarryTheirNamesAndCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Harness h;
        h.open();
        auto* button = h.find<QPushButton>(qPrintable(name));
        QCOMPARE(button->text(), caption);
        QVERIFY(!button->accessibleName().isEmpty());
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
    }

    // Enter and the keypad's Enter press the focused button, as Space does.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        for (const char* name :
             {"PushButton1", "PushButton2", "PushButton3", "PushButton4", "PushButton5", "PushButton6"}) {
            Harness h;
            h.open();
            h.find<QRadioButton>("Option3")->setChecked(true); // the folder's button enabled
            auto* button = h.find<QPushButton>(name);
            QSignalSpy pressed(button, &QPushButton::clicked);
            button->setFocus();
            QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, 2000);
        }
    }

    // With the skin, a button that cannot be pressed looks it: the folder's
    // "..." greys out with its text box when the folder of the original is chosen.
    void aDisabledButtonLooksDisabled()
    {
        Harness h;
        QVERIFY(QDir(h.install.path()).mkpath(QStringLiteral("x")));
        QVERIFY(QFile::copy(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/x/o.cjs"), h.install.filePath("x/o.cjs")));
        h.open().show();
        auto* button = h.find<QPushButton>("PushButton6");
        h.find<QRadioButton>("Option3")->setChecked(true);
        QVERIFY(button->isEnabled());
        const QImage enabled = button->grab().toImage();
        h.find<QRadioButton>("Option4")->setChecked(true);
        QVERIFY(!button->isEnabled());
        const QImage disabled = button->grab().toImage();
        const QPoint middle(enabled.width() / 2, enabled.height() - 4); // below the dots
        QVERIFY2(enabled.pixel(middle) != disabled.pixel(middle),
                 qPrintable(QColor(enabled.pixel(middle)).name() + " " + QColor(disabled.pixel(middle)).name()));
    }

    // The program's icon holds the sizes Windows shows: 16, 32 and 48, and
    // 256 for Explorer's large views.
    void theIconHasEverySize()
    {
        QImageReader icon(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark.ico"));
        QList<int> sides;
        for (int i = 0; i < icon.imageCount(); ++i) {
            QVERIFY(icon.jumpToImage(i));
            const QImage image = icon.read();
            QVERIFY(!image.isNull());
            sides.append(image.width());
        }
        std::sort(sides.begin(), sides.end());
        QCOMPARE(sides, (QList<int>{16, 32, 48, 256}));
    }

    // --help and --version are answered without a display; without one the
    // program says in one line what to use instead, and fails (no abort).
    void withoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: glintmark [DOCUMENT|FOLDER]...";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "glintmark ";
        QTest::newRow("no display") << QStringList{} << 1 << "glintmark: no display to open the window on;";
        QTest::newRow("a display that is not there")
            << QStringList{"DISPLAY=:97"} << 1 << "glintmark: no display to open the window on;";
    }
    void withoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        if (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("DISPLAY=")))
            env.insert(QStringLiteral("DISPLAY"), arguments.takeFirst().mid(8));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark"), arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString out = QString::fromUtf8(exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
        QVERIFY2(out.startsWith(said), qPrintable(out));
        if (exitCode != 0)
            QCOMPARE(out.count(QLatin1Char('\n')), 1);
    }

    void firstStartDefaults()
    {
        Harness h;
        MainWindow& w = h.open();
        QCOMPARE(w.windowTitle(), QStringLiteral("Glintmark"));
        QCOMPARE(w.applicationTitle(), QStringLiteral("Glintmark"));
        QCOMPARE(w.size(), QSize(536, 563));
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), h.desktop.path() + QDir::separator());
        QVERIFY(h.find<QRadioButton>("Option3")->isChecked());
        QVERIFY(!h.find<QRadioButton>("Option4")->isChecked());
        QVERIFY(h.find<QRadioButton>("Option1")->isChecked());
        QCOMPARE(h.find<QSlider>("Slider1")->value(), 85);
        QVERIFY(h.find<QWidget>("Frame2")->isEnabled());
        QCOMPARE(h.list()->headerItem()->text(0), QStringLiteral("Publisher File(s)"));
        // The column fills the list (7000 twips at the least); a long path
        // loses its middle, not its file name.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(h.list()->columnWidth(0) >= 467);
        QCOMPARE(h.list()->columnWidth(0), h.list()->viewport()->width());
        QCOMPARE(h.list()->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(h.find<QProgressBar>("ProgressBar1")->format(), QStringLiteral("Progress Bar"));
        QCOMPARE(h.find<QLineEdit>("Text1")->accessibleName(), QStringLiteral("Output folder"));
        QCOMPARE(h.find<QSlider>("Slider1")->accessibleName(), QStringLiteral("JPG Image Quality"));
        QCOMPARE(h.settings.values.value("Text1"), h.desktop.path() + QDir::separator());
        QVERIFY(h.dialogs.messages.isEmpty());
    }

    // However an option becomes selected (mouse, a screen reader's toggle
    // action, code), it acts and is stored.
    void optionsPersistAcrossRestart_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("screen reader") << "screen reader";
        QTest::newRow("code") << "code";
    }
    void optionsPersistAcrossRestart()
    {
        QFETCH(QString, how);
        Harness h;
        h.open();
        auto* option4 = h.find<QRadioButton>("Option4");
        if (how == QLatin1String("mouse")) {
            QTest::mouseClick(option4, Qt::LeftButton);
        } else if (how == QLatin1String("code")) {
            option4->setChecked(true);
        } else {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(option4);
            QVERIFY(accessible && accessible->actionInterface());
            QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        QVERIFY(option4->isChecked());
        QCOMPARE(h.settings.values.value("Option3"), QStringLiteral("False"));
        QCOMPARE(h.settings.values.value("Option4"), QStringLiteral("True"));
        QVERIFY(!h.find<QWidget>("Frame2")->isEnabled());
        h.find<QRadioButton>("Option2")->click();
        h.find<QSlider>("Slider1")->setValue(40);
        h.find<QLineEdit>("Text1")->clear();
        QCOMPARE(h.settings.values.value("Text1"), QString());

        h.open(); // the next start
        QVERIFY(h.find<QRadioButton>("Option4")->isChecked());
        QVERIFY(!h.find<QRadioButton>("Option3")->isChecked());
        QVERIFY(!h.find<QWidget>("Frame2")->isEnabled());
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), QString()); // an empty value stays empty
        QVERIFY(h.find<QRadioButton>("Option1")->isChecked());   // format and quality are not kept
        QCOMPARE(h.find<QSlider>("Slider1")->value(), 85);
    }

    void unicodeFolderSurvivesRestart()
    {
        Harness h;
        h.open();
        const QString folder = QStringLiteral("/tmp/Фото 写真/");
        h.find<QLineEdit>("Text1")->setText(folder);
        h.open();
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), folder);
    }

    void storedNonsenseIsReportedAtItsLine()
    {
        Harness h;
        h.settings.values.insert("Option3", "abc");
        h.open();
        QCOMPARE(h.dialogs.messages.size(), 1);
        const ShownMessage& m = h.dialogs.messages.first();
        QCOMPARE(m.caption, QStringLiteral("Application Error"));
        QCOMPARE(m.icon, MessageIcon::Exclamation);
        QVERIFY(m.text.contains(QStringLiteral("in Fotoquarry2021/08/31.Form1.Form_Load at line 134\r\r")));
        QVERIFY(h.find<QRadioButton>("Option3")->isChecked()); // the design state
    }

    void missingDesktopLeavesFolderEmpty()
    {
        Harness h;
        h.shell.desktop.clear();
        h.open();
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), QString());
        QCOMPARE(h.dialogs.messages.size(), 1);
        QVERIFY(h.dialogs.messages.first().text.contains(QStringLiteral("at line 132")));
    }

    void publisherNotCreatableIsSaid()
    {
        Harness h;
        h.publisher.failures.failing.insert("create", errors::cannotCreateObject());
        h.open();
        QCOMPARE(h.dialogs.texts(),
                 QStringList{"Publisher is not installed on this computer. You need to have it "
                             "installed to use this software without error."});
        QCOMPARE(h.dialogs.messages.first().caption, QStringLiteral("Glintmark"));
    }

    void chooseOutputFolder_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << "/tmp/out"
                                << "/tmp/out/";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("drive root") << "C:\\"
                                    << "C:\\";
    }
    void chooseOutputFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        Harness h;
        h.settings.values.insert("LastFolderDot", "/srv");
        h.open();
        h.dialogs.folderAnswers = {chosen};
        h.find<QPushButton>("PushButton6")->click();
        QCOMPARE(h.dialogs.folderPrompts.last(), QStringLiteral("Please select folder:"));
        QCOMPARE(h.dialogs.folderInitials.last(), QStringLiteral("/srv"));
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), expected);
        QCOMPARE(h.settings.values.value("LastFolderDot"), chosen);
        QCOMPARE(h.settings.values.value("Text1"), expected);
    }

    void cancelledFolderChangesNothing()
    {
        Harness h;
        h.open();
        const QString before = h.find<QLineEdit>("Text1")->text();
        h.find<QPushButton>("PushButton6")->click();
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), before);
        QVERIFY(!h.settings.values.contains("LastFolderDot"));
    }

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

    // No control covers another, at the window's normal size and at its
    // smallest, whatever the skin and fonts make of them.
    void controlsNeverOverlap()
    {
        Harness h;
        MainWindow& w = h.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QStringList names{"ListView1", "PushButton1", "PushButton4", "PushButton3",  "PushButton5",
                                "Frame3",    "Frame1",      "Frame5",      "ProgressBar1", "PushButton2"};
        for (const QSize size : {w.size(), w.minimumSize()}) {
            w.resize(size);
            QApplication::processEvents();
            QList<QRect> placed;
            for (const QString& name : names) {
                const auto* control = w.findChild<QWidget*>(name);
                QVERIFY2(control, qPrintable(name));
                placed.append(control->geometry());
            }
            for (qsizetype i = 0; i < placed.size(); ++i) {
                QVERIFY2(w.rect().contains(placed[i]),
                         qPrintable(names[i] + QStringLiteral(" lies outside the window")));
                for (qsizetype j = i + 1; j < placed.size(); ++j)
                    QVERIFY2(!placed[i].intersects(placed[j]),
                             qPrintable(QStringLiteral("%1 covers %2").arg(names[j], names[i])));
            }
        }
    }

    // A screen reader hears what the list is for (its tooltip, which it
    // cannot hover), and each container's name once.
    void screenReadersHearEachThingOnce()
    {
        Harness h;
        h.open();
        QVERIFY(h.list()->accessibleDescription().contains(QStringLiteral("Drag and drop files here")));
        QSet<QString> names;
        for (const char* name : {"Frame3", "Frame1", "Frame5", "Frame2"}) {
            const QString spoken = h.find<QWidget>(name)->accessibleName();
            QVERIFY2(!spoken.isEmpty(), name);
            QVERIFY2(!names.contains(spoken), qPrintable(spoken + QStringLiteral(" is announced twice")));
            names.insert(spoken);
        }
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

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
