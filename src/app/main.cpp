// glintmark: the desktop window.
#include "main_window.h"

#include "backends/choice/backend_choice.h"
#include "platform/clipboard.h"
#include "platform/picture_memory.h"
#include "platform/process_end.h"
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QScreen>

namespace {

// The window's whole life; everything it made is gone when this returns.
int runWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantorel"));
    QApplication::setApplicationName(QStringLiteral("Glintmark"));

    glintmark::QtDialogs dialogs;
    glintmark::QtSettingsStore settings;
    glintmark::QtDesktopShell shell;
    glintmark::MonotonicClock clock;
    glintmark::QtEventLoop loop;
    glintmark::NativeFileAttributes attributes;
    // Publisher itself where it can be started (Windows), unless
    // GLINTMARK_BACKEND=built-in; the built-in reader otherwise.
    const auto choice = glintmark::readerChoiceFromEnvironment();
    if (!choice)
        qWarning("GLINTMARK_BACKEND takes auto, publisher or built-in; using auto");
    QString problem;
    auto backend = glintmark::Backend::choose(choice.value_or(glintmark::ReaderChoice::Auto), loop, problem);
    if (!backend) {
        qWarning("GLINTMARK_BACKEND=publisher: %s; using the built-in reader", qPrintable(problem));
        backend = glintmark::Backend::choose(glintmark::ReaderChoice::BuiltIn, loop, problem);
    }

    glintmark::MainWindow window(
        {dialogs, settings, shell, backend->publisher(), backend->clipboard(), clock, loop, attributes});
    dialogs.setOwner(&window);
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    window.load();
    window.addPathsGiven(QApplication::arguments().mid(1));
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    glintmark::keepFreedMemoryForPictures();
    return glintmark::endOfProgram(runWindow(argc, argv));
}
