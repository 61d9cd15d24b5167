// glintmark: the desktop window.
#include "main_window.h"

#include "backends/built_in/built_in_publisher.h"
#include "platform/clipboard.h"
#include "platform/picture_memory.h"
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    glintmark::keepFreedMemoryForPictures();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantorel"));
    QApplication::setApplicationName(QStringLiteral("Glintmark"));

    glintmark::QtDialogs dialogs;
    glintmark::QtSettingsStore settings;
    glintmark::QtDesktopShell shell;
    glintmark::PrivateClipboard clipboard; // a run never touches the user's clipboard
    glintmark::MonotonicClock clock;
    glintmark::QtEventLoop loop;
    glintmark::NativeFileAttributes attributes;
    glintmark::reader::BuiltInPublisher publisher(glintmark::reader::defaultReaderProgram(), clipboard, loop);

    glintmark::MainWindow window({dialogs, settings, shell, publisher, clipboard, clock, loop, attributes});
    dialogs.setOwner(&window);
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    window.load();
    return app.exec();
}
