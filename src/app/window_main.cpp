// glintmark: the desktop window.
#include "main_window.h"

#include "backends/choice/backend_choice.h"
#include "platform/picture_memory.h"
#include "platform/process_end.h"
#include "platform/qt_dialogs.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The window's whole life; everything it made is gone when this returns.
int runWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantorel"));
    QApplication::setApplicationName(QStringLiteral("Glintmark"));
    // One window per user: a window already open takes this start's
    // documents and folders, and this start ends.
    glintmark::SingleInstance instance(QStringLiteral("Glintmark"));
    if (!instance.becomeFirst(QApplication::arguments().mid(1)))
        return 0;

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

    glintmark::MainWindow window({dialogs, settings, shell, backend->publisher(), clock, loop, attributes});
    dialogs.setOwner(&window);
    // Taken as they come, even while the window is still loading.
    QObject::connect(&instance, &glintmark::SingleInstance::pathsHandedOver, &window,
                     [&window](const QStringList& paths) {
                         window.addPathsGiven(paths); // as a drop adds them
                         window.showNormal();
                         window.raise();
                         window.activateWindow();
                     });
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    window.load();
    window.addPathsGiven(QApplication::arguments().mid(1));
    return app.exec();
}

const char* const windowHelp = "Usage: glintmark [DOCUMENT|FOLDER]...\n"
                               "Opens Glintmark's window with the Publisher documents given, and those in the\n"
                               "folders given, in its list; it writes every picture of them as BMP or JPEG files.\n"
                               "\n"
                               "  -h, --help     show this text\n"
                               "      --version  show the version\n"
                               "\n"
                               "From a shell, without a window: glintmark-extract --help.\n"
                               "Report bugs to: " GLINTMARK_SUPPORT_EMAIL "\n";

// Words for the shell that started the program; on Windows a window program
// has no console of its own, so it writes to the one it was started from.
void say(FILE* stream, const char* text)
{
#ifdef Q_OS_WIN
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        (void)std::freopen("CONOUT$", "w", stdout);
        (void)std::freopen("CONOUT$", "w", stderr);
    }
#endif
    std::fputs(text, stream);
    std::fflush(stream);
}

// --help and --version are answered without a window (and without a display).
std::optional<int> answeredWithoutWindow(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            say(stdout, windowHelp);
            return std::ferror(stdout) ? 1 : 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            say(stdout, "glintmark " GLINTMARK_VERSION "\n");
            return std::ferror(stdout) ? 1 : 0;
        }
    }
    return std::nullopt;
}

const char* const noDisplay
    = "glintmark: no display to open the window on; glintmark-extract writes the pictures from a shell "
      "(glintmark-extract --help)\n";

// Without a display Qt ends the program with an abort and its own advice;
// the user gets one line that says what to do instead, and exit status 1.
void endQuietlyWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        say(stderr, noDisplay);
        std::_Exit(1);
    }
    // Why the display could not be used: the line above says what matters.
    if (QByteArray(context.category ? context.category : "").startsWith("qt.qpa."))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto answered = answeredWithoutWindow(argc, argv))
        return *answered;
#if defined(Q_OS_LINUX)
    // No display and no platform asked for: nothing for Qt to try.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        say(stderr, noDisplay);
        return 1;
    }
#endif
    qInstallMessageHandler(endQuietlyWithoutDisplay);
    glintmark::keepFreedMemoryForPictures();
    return glintmark::endOfProgram(runWindow(argc, argv));
}
