#include "image_formats.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <array>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace glintmark::reader {

namespace {

// The executable's own path, known before any application object exists.
QString executablePath()
{
#ifdef Q_OS_WIN
    std::array<wchar_t, 32768> path{};
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0 || length >= path.size())
        return {};
    return QString::fromWCharArray(path.data(), int(length));
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
}

} // namespace

void findImagePluginsBesideProgram()
{
    const QString program = executablePath();
    if (!program.isEmpty())
        QCoreApplication::addLibraryPath(QFileInfo(program).absolutePath());
}

QStringList missingImageFormats()
{
    // PNG and BMP are built into Qt; JPEG and GIF come as plugins. TIFF is
    // decoded by the reader itself where Qt has no plugin for it.
    const QList<QByteArray> known = QImageReader::supportedImageFormats();
    QStringList missing;
    for (const char* format : {"png", "jpeg", "gif", "bmp"})
        if (!known.contains(QByteArray(format)))
            missing << QString::fromLatin1(format).toUpper();
    return missing;
}

} // namespace glintmark::reader
