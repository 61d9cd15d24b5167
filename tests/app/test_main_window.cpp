// The real window, driven by object name with scripted dialogs and a
// temporary settings store.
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
    // Checks what a button offers apart from a mouse: a name for screen readers and a place in the
    // tab order. The name matters most for PushButton6, whose caption is just three dots.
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
        // Every button gets a fresh harness, because pressing one may change the list, the
        // settings or the state the next would start from.
        for (const char* name :
             {"PushButton1", "PushButton2", "PushButton3", "PushButton4", "PushButton5", "PushButton6"}) {
            Harness h;
            h.open();
            h.find<QRadioButton>("Option3")->setChecked(true); // the folder's button enabled
            auto* button = h.find<QPushButton>(name);
            // Has to be attached before the key is sent, or the click would not be counted.
            QSignalSpy pressed(button, &QPushButton::clicked);
            button->setFocus();
            // The keypad's Enter arrives with the keypad modifier on a real keyboard, so a handler
            // that insists on no modifiers would fail this row.
            QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // The click may come only after keyClick has returned, so the count is polled for up
            // to two seconds while events are processed.
            QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, 2000);
        }
    }

    // With the skin, a button that cannot be pressed looks it: the folder's
    // "..." greys out with its text box when the folder of the original is chosen.
    void aDisabledButtonLooksDisabled()
    {
        Harness h;
        // The install folder of the harness is empty, so the file is copied in before open() makes
        // the window.
        QVERIFY(QDir(h.install.path()).mkpath(QStringLiteral("x")));
        QVERIFY(QFile::copy(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/x/o.cjs"), h.install.filePath("x/o.cjs")));
        h.open().show();
        auto* button = h.find<QPushButton>("PushButton6");
        h.find<QRadioButton>("Option3")->setChecked(true);
        QVERIFY(button->isEnabled());
        const QImage enabled = button->grab().toImage();
        // Selecting Option4 deselects Option3 and disables the button, so the second image differs
        // from the first by that state alone.
        h.find<QRadioButton>("Option4")->setChecked(true);
        QVERIFY(!button->isEnabled());
        const QImage disabled = button->grab().toImage();
        // One pixel is compared, halfway across and four above the bottom edge: in a button of 30
        // by 20 that is (15, 16). The dots look different when greyed as well, and a point on them
        // would not show that the button's face changes.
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
        // An icon file holds several images, so each is selected by its index and decoded, not
        // just announced by the header.
        for (int i = 0; i < icon.imageCount(); ++i) {
            QVERIFY(icon.jumpToImage(i));
            const QImage image = icon.read();
            QVERIFY(!image.isNull());
            sides.append(image.width());
        }
        // Sorted because the order inside the file does not matter. The comparison is exact, so a
        // missing size, an extra one or the same size twice all fail.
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
        // The argument of this row is not passed on: the test turns it into an environment
        // variable for the program.
        QTest::newRow("a display that is not there")
            << QStringList{"DISPLAY=:97"} << 1 << "glintmark: no display to open the window on;";
    }
    void withoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child inherits the environment of the test, so the variables through which it could
        // still find a display, or be told to do without one, are taken out.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        // takeFirst also removes the entry, so the program starts with no arguments. The prefix
        // "DISPLAY=" has 8 characters, and what follows them, ":97", becomes the value.
        if (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("DISPLAY=")))
            env.insert(QStringLiteral("DISPLAY"), arguments.takeFirst().mid(8));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark"), arguments);
        QVERIFY(p.waitForFinished(30000));
        // An abort would be reported as a crash exit, so this line is what tells a polite failure
        // from one.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        // Answers are expected on standard output and the complaint on standard error. Only the
        // beginning is compared, which leaves the version number free to change.
        const QString out = QString::fromUtf8(exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
        QVERIFY2(out.startsWith(said), qPrintable(out));
        if (exitCode != 0)
            QCOMPARE(out.count(QLatin1Char('\n')), 1);
    }

    // The settings are empty here, so what the window shows comes from its own defaults and from
    // the desktop folder the shell reports.
    void firstStartDefaults()
    {
        Harness h;
        MainWindow& w = h.open();
        QCOMPARE(w.windowTitle(), QStringLiteral("Glintmark"));
        QCOMPARE(w.applicationTitle(), QStringLiteral("Glintmark"));
        QCOMPARE(w.size(), QSize(536, 563));
        // The desktop path comes without a separator at its end and is shown with one.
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
        // The column is compared with the viewport, whose final width is known only once the
        // window has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A twip is 1/1440 inch, so at 96 dots per inch a pixel is 15 twips, and 7000 / 15 = 466.7
        // rounds up to 467.
        QVERIFY(h.list()->columnWidth(0) >= 467);
        QCOMPARE(h.list()->columnWidth(0), h.list()->viewport()->width());
        QCOMPARE(h.list()->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(h.find<QProgressBar>("ProgressBar1")->format(), QStringLiteral("Progress Bar"));
        QCOMPARE(h.find<QLineEdit>("Text1")->accessibleName(), QStringLiteral("Output folder"));
        QCOMPARE(h.find<QSlider>("Slider1")->accessibleName(), QStringLiteral("JPG Image Quality"));
        // The default folder is not only shown but also stored at the first start.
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
    // Selects Option4 in one of three ways, checks that both options of the pair are stored at
    // once, then opens a second window over the same settings to see what was kept and what was
    // not.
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
            // Goes through the interface a screen reader uses, so no mouse or key event takes
            // part; code that listened to those alone would miss this change.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(option4);
            QVERIFY(accessible && accessible->actionInterface());
            QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        QVERIFY(option4->isChecked());
        // Both halves of the pair are written, as the words "True" and "False", although only
        // Option4 was touched.
        QCOMPARE(h.settings.values.value("Option3"), QStringLiteral("False"));
        QCOMPARE(h.settings.values.value("Option4"), QStringLiteral("True"));
        QVERIFY(!h.find<QWidget>("Frame2")->isEnabled());
        // Format and quality are moved away from their defaults here, so that finding Option1 and
        // 85 after the restart proves they were not stored.
        h.find<QRadioButton>("Option2")->click();
        h.find<QSlider>("Slider1")->setValue(40);
        h.find<QLineEdit>("Text1")->clear();
        // A key that was never written would compare equal here as well. The reopened window
        // settles it: without a stored value it would show the desktop folder again.
        QCOMPARE(h.settings.values.value("Text1"), QString());

        h.open(); // the next start
        QVERIFY(h.find<QRadioButton>("Option4")->isChecked());
        QVERIFY(!h.find<QRadioButton>("Option3")->isChecked());
        QVERIFY(!h.find<QWidget>("Frame2")->isEnabled());
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), QString()); // an empty value stays empty
        QVERIFY(h.find<QRadioButton>("Option1")->isChecked());   // format and quality are not kept
        QCOMPARE(h.find<QSlider>("Slider1")->value(), 85);
    }

    // Carries Cyrillic and Japanese letters and a space through the settings and back. The folder
    // does not have to exist, because the text is only stored and shown.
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
        // Planted before the window opens, since the stored options are read as it loads. "abc" is
        // neither "True" nor "False".
        h.settings.values.insert("Option3", "abc");
        h.open();
        // Exactly one message: the bad value is reported once and leads to no further errors.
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
        // The failure must be in place before open(), because Publisher is tried while the window
        // loads and the message is there when open() returns.
        h.publisher.failures.failing.insert("create", errors::cannotCreateObject());
        h.open();
        // Comparing the whole list of texts also shows that nothing else was said.
        QCOMPARE(h.dialogs.texts(),
                 QStringList{"Publisher is not installed on this computer. You need to have it "
                             "installed to use this software without error."});
        QCOMPARE(h.dialogs.messages.first().caption, QStringLiteral("Glintmark"));
    }

    // A separator is added only where none stands: "/tmp/out" gains one, while "/" and "C:\" stay
    // as they are. The last row shows that a backslash counts as well as a slash.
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
        // The folder chosen last time has its own key, and the dialog is expected to start there
        // and not in the folder shown in the text box.
        h.settings.values.insert("LastFolderDot", "/srv");
        h.open();
        h.dialogs.folderAnswers = {chosen};
        h.find<QPushButton>("PushButton6")->click();
        QCOMPARE(h.dialogs.folderPrompts.last(), QStringLiteral("Please select folder:"));
        QCOMPARE(h.dialogs.folderInitials.last(), QStringLiteral("/srv"));
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), expected);
        // The two keys hold different forms of one choice: the folder as the dialog gave it, and
        // the text box's version with its separator.
        QCOMPARE(h.settings.values.value("LastFolderDot"), chosen);
        QCOMPARE(h.settings.values.value("Text1"), expected);
    }

    void cancelledFolderChangesNothing()
    {
        Harness h;
        h.open();
        const QString before = h.find<QLineEdit>("Text1")->text();
        // No answer is queued for the folder dialog, which here amounts to Cancel.
        h.find<QPushButton>("PushButton6")->click();
        QCOMPARE(h.find<QLineEdit>("Text1")->text(), before);
        // The remembered folder must stay unwritten too, or the next dialog would start somewhere
        // the user never chose.
        QVERIFY(!h.settings.values.contains("LastFolderDot"));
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
        // Both sizes are copied into the list before the loop begins, so the first resize cannot
        // alter the second. The normal size is taken first, while the window still has it.
        for (const QSize size : {w.size(), w.minimumSize()}) {
            w.resize(size);
            // Lets the layout act on the new size before the positions are read.
            QApplication::processEvents();
            QList<QRect> placed;
            for (const QString& name : names) {
                const auto* control = w.findChild<QWidget*>(name);
                QVERIFY2(control, qPrintable(name));
                // geometry() is relative to the parent, so only controls placed directly on the
                // window may be named in the list; the rectangle of a nested one would be measured
                // from another corner.
                placed.append(control->geometry());
            }
            for (qsizetype i = 0; i < placed.size(); ++i) {
                QVERIFY2(w.rect().contains(placed[i]),
                         qPrintable(names[i] + QStringLiteral(" lies outside the window")));
                // Starting at i + 1 compares each pair once: 45 pairs for the ten controls.
                // Rectangles that merely touch do not intersect.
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
            // A name shared by two frames is found at the second of them, so the message can say
            // which one is repeated.
            QVERIFY2(!names.contains(spoken), qPrintable(spoken + QStringLiteral(" is announced twice")));
            names.insert(spoken);
        }
    }
};

// Creates the full application object that widgets need before the first test runs.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
