#include "folder_lock.h"

#include "native_path.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace glintmark {

#ifndef Q_OS_WIN
namespace {

constexpr int busyRetries = 20; // about 20 ms in all

// 0, or the error flock gives for an exclusive lock taken without waiting.
int lockAtOnce(int descriptor)
{
    int locked;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

} // namespace
#endif

QString FolderLock::normalised(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

FolderLock::Outcome FolderLock::tryTake(const QString& folder)
{
    release();
    const QString absolute = normalised(folder);
#ifdef Q_OS_WIN
    if (!QDir(absolute).exists())
        return Outcome::Unusable;
    // Folder names are alike whatever their case on Windows; the mutex's name
    // cannot hold a backslash, so the folder goes in as its digest.
    const QByteArray digest
        = QCryptographicHash::hash(QDir::toNativeSeparators(absolute).toLower().toUtf8(), QCryptographicHash::Sha1)
              .toHex();
    const std::wstring name = (QStringLiteral("Local\\Glintmark-folder-") + QString::fromLatin1(digest)).toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return Outcome::Unusable;
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) { // abandoned: its holder ended
        CloseHandle(mutex);
        return Outcome::Busy;
    }
    handle_ = mutex;
#else
    const int descriptor = ::open(nativePath(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return Outcome::Unusable;
    // A process started a moment ago (a reader) may still hold its copy of
    // the descriptor an earlier lock on this folder was taken with: the copy
    // closes when the new process's program begins, a moment after its
    // starter has gone on. A lock held only by such a copy is free again
    // within a millisecond or so, so a busy folder is asked again a few
    // times before it counts as another run's.
    int failure = lockAtOnce(descriptor);
    for (int retry = 0; failure == EWOULDBLOCK && retry < busyRetries; ++retry) {
        ::usleep(1000);
        failure = lockAtOnce(descriptor);
    }
    if (failure != 0) {
        const bool busy = failure == EWOULDBLOCK;
        ::close(descriptor);
        // A file system without locks (some network shares) has nobody to wait for.
        return busy ? Outcome::Busy : Outcome::Unusable;
    }
    descriptor_ = descriptor;
#endif
    folder_ = absolute;
    return Outcome::Taken;
}

void FolderLock::release()
{
#ifdef Q_OS_WIN
    if (handle_) {
        ReleaseMutex(handle_);
        CloseHandle(handle_);
        handle_ = nullptr;
    }
#else
    if (descriptor_ >= 0) {
        ::close(descriptor_); // the lock goes with the descriptor
        descriptor_ = -1;
    }
#endif
    folder_.clear();
}

} // namespace glintmark
