/*
 * Sorts a path by the file type that stat reports. A stat that fails for any reason, a denied
 * folder included, gives the empty string too, and on Windows the answer is always empty.
 */
#include "file_kind.h"

#include "native_path.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace glintmark {

QString nonRegularFileKind(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return {};
#else
    struct stat info { };
    if (::stat(nativePath(path).constData(), &info) != 0)
        return {};
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    return {};
#endif
}

} // namespace glintmark
