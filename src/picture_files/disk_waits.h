#pragma once
// Waiting for the disk (Linux): a staged file's own bytes, or everything
// on its file system at once, and how much the whole system has yet to
// write. Each is false (or nothing) when it cannot be known; a flush that
// fails also tells that a write failed to reach the disk.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace glintmark::disk_waits {

#ifdef Q_OS_LINUX
// The file's bytes on disk (fdatasync).
bool flushFile(const QString& path);
// Everything written to the file system the file lies on (syncfs). False
// also when a write to it failed (since Linux 5.8), even another
// program's: the caller then flushes its files one by one to learn which.
bool flushFileSystemOf(const QString& path);
// After a flush of its file system: whether every write of the file reached
// the disk. That flush tells of a failure anywhere on the file system, or
// (before Linux 5.8) of none at all; a failed write is the file's own to
// tell. The wait asks the disk for nothing more, so it costs next to nothing.
bool reachedDiskWhole(const QString& path);
// What the whole system has yet to write to its disks (dirty or being
// written), from /proc/meminfo.
std::optional<qint64> unwrittenBytes();
#endif

} // namespace glintmark::disk_waits
