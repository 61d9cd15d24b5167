/*
 * Gives a path's attributes as Windows bits: asked from the system on Windows, put together from
 * lstat, stat and the name elsewhere. An empty path is refused before the system is asked.
 */
#include "file_attributes.h"

#include "native_path.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace glintmark {

Result<quint32> NativeFileAttributes::of(const QString& path)
{
    if (path.isEmpty())
        return errors::fileNotFound(path);
#ifdef Q_OS_WIN
    const DWORD value = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.utf16()));
    if (value == INVALID_FILE_ATTRIBUTES)
        return errors::fileNotFound(path);
    return static_cast<quint32>(value);
#else
    QString trimmed = path;
    // With a slash at the end lstat would follow a link and the reparse point would be missed. The
    // size test leaves "/" whole.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QByteArray native = nativePath(trimmed);
    struct stat info { };
    if (::lstat(native.constData(), &info) != 0)
        return errno == EACCES ? errors::permissionDenied(path) : errors::fileNotFound(path);
    quint32 value = 0;
    if (S_ISLNK(info.st_mode)) {
        value |= attributes::reparsePoint;
        // A link whose target is gone keeps lstat's info and gets neither directory nor archive. A
        // link to a folder its owner may not write gives 1024 + 16 + 1 = 1041.
        struct stat target { };
        if (::stat(native.constData(), &target) == 0) // a link to a folder is a folder
            info = target;
    }
    if (S_ISDIR(info.st_mode))
        value |= attributes::directory;
    else if (S_ISREG(info.st_mode))
        value |= attributes::archive;
    if (!(info.st_mode & S_IWUSR))
        value |= attributes::readOnly;
    const QString name = QFileInfo(trimmed).fileName();
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        value |= attributes::hidden;
    return value;
#endif
}

} // namespace glintmark
