#include "disk_waits.h"

#ifdef Q_OS_LINUX
#include "platform/native_path.h"

#include <QByteArray>
#include <QList>
#include <fcntl.h>
#include <unistd.h>

namespace glintmark::disk_waits {

namespace {

// Opens the file for reading, asks `call` of it, and closes it: whether
// both the call and the close went well.
template <typename Call> bool onOpenedFile(const QString& path, Call call)
{
    const int descriptor = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool done = call(descriptor) == 0;
    return ::close(descriptor) == 0 && done;
}

} // namespace

bool flushFile(const QString& path)
{
    return onOpenedFile(path, [](int file) { return ::fdatasync(file); });
}

bool flushFileSystemOf(const QString& path)
{
    return onOpenedFile(path, [](int file) { return ::syncfs(file); });
}

bool reachedDiskWhole(const QString& path)
{
    return onOpenedFile(path, [](int file) {
        return ::sync_file_range(file, 0, 0,
                                 SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    });
}

std::optional<qint64> unwrittenBytes()
{
    const int descriptor = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    char text[8192];
    const ssize_t got = ::read(descriptor, text, sizeof text - 1);
    ::close(descriptor);
    if (got <= 0)
        return std::nullopt;
    qint64 total = 0;
    int found = 0;
    for (const QByteArray& line : QByteArray(text, qsizetype(got)).split('\n'))
        if (line.startsWith("Dirty:") || line.startsWith("Writeback:")) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            bool number = false;
            const qint64 kilobytes = fields.size() >= 2 ? fields[1].toLongLong(&number) : 0;
            if (!number)
                return std::nullopt;
            total += kilobytes * 1024;
            ++found;
        }
    return found == 2 ? std::optional<qint64>(total) : std::nullopt;
}

} // namespace glintmark::disk_waits

#endif
