// glintmark-extract: writes the pictures of Publisher documents from a shell.
#include "console_text.h"
#include "extract_command.h"
#include "platform/native_path.h"
#include "platform/picture_memory.h"
#include "platform/process_end.h"

#include <QCoreApplication>
#ifdef Q_OS_WASM
#include <QGuiApplication>
#include <QtPlugin>
// The platform the browser's engine draws on (web/drawing_platform.cpp).
Q_IMPORT_PLUGIN(GlintmarkDrawingPlatform)
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The image libraries' own notes ("libpng error: Write Error" on a full
// disk, "qt.gui.imageio.jpeg: …") name no document; the picture they were
// about fails with its reason on the document's line.
void leaveOutImageLibraryNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool imageNote = QByteArray(context.category ? context.category : "").startsWith("qt.gui.imageio")
        || message.startsWith(QLatin1String("libpng ")) || message.startsWith(QLatin1String("libjpeg"));
    if (imageNote && type != QtFatalMsg)
        return;
    glintmark::cli::writeText(stderr, qFormatLogMessage(type, context, message) + QLatin1Char('\n'));
}

// The arguments as given: on Linux byte for byte (Qt's own list turns a
// name that is not UTF-8 into one that names no file).
QStringList arguments(int argc, char** argv, const QCoreApplication& app)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return app.arguments().mid(1);
#else
    Q_UNUSED(app);
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(glintmark::pathFromNative(QByteArray(argv[i])));
    return given;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    glintmark::keepFreedMemoryForPictures();
    qInstallMessageHandler(leaveOutImageLibraryNotes);
    int exitCode = 0;
    {
#ifdef Q_OS_WASM
        // The reader draws in this process (metafiles' text needs the GUI's
        // fonts), where there is no page to show windows on.
        qputenv("QT_QPA_PLATFORM", "glintmark-drawing");
        QGuiApplication app(argc, argv);
#else
        QCoreApplication app(argc, argv);
#endif
        glintmark::cli::CommandLine command;
        if (const auto problem = glintmark::cli::parseCommandLine(arguments(argc, argv, app), command)) {
            glintmark::cli::writeText(stderr, glintmark::cli::usageErrorText(*problem));
            exitCode = 2;
        } else {
            exitCode = glintmark::cli::runExtractCommand(command);
        }
    }
    // What went to standard output (the JSON, the lists, the help) must
    // have arrived whole: a full disk or a closed file is said, as GNU tools
    // say it, and the run did not succeed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "glintmark-extract: write error on standard output: %s\n", std::strerror(errno));
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    return glintmark::endOfProgram(exitCode);
}
