// Runs the real window over one document and closes it in the middle of the
// run, as a user would. Arguments: DOCUMENT OUTPUT-FOLDER.
#include "app/main_window.h"
#include "backends/built_in/built_in_publisher.h"
#include "support/fakes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace glintmark;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    testing::FakeDialogs dialogs;
    testing::FakeSettings settings;
    testing::FakeDesktopShell shell;
    shell.install = QDir::tempPath();
    shell.desktop = args.at(2);
    MonotonicClock clock;
    QtEventLoop loop;
    NativeFileAttributes attributes;
    built_in::BuiltInPublisher publisher(built_in::defaultReaderProgram(), loop);
    MainWindow window({dialogs, settings, shell, publisher, clock, loop, attributes});
    window.load();
    window.findChild<QRadioButton*>(QStringLiteral("Option2"))->setChecked(true);
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(args.at(2));
    window.appendItem(args.at(1));
    window.show();
    // Close once some pictures are written.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QDir(args.at(2)).entryList(QDir::Files).size() >= 20)
            window.close();
    });
    poll.start(5);
    QTimer::singleShot(0, [&] { window.startExtracting(); });
    app.exec();
    return 3; // only reached when closing did not end the program mid-run
}
