#include "write_failure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace glintmark {

namespace {

// Most file systems allow this many bytes in one name.
constexpr qsizetype maxNameBytes = 255;
// Less room than this left on the disk: the disk is full for a picture.
constexpr qint64 fullDiskBytes = qint64(4) << 20;

} // namespace

QString writeFailureReason(const QString& fileName)
{
    const QFileInfo file(fileName);
    if (file.fileName().toUtf8().size() > maxNameBytes)
        return QStringLiteral("the file name is longer than the %1 bytes a file system allows").arg(maxNameBytes);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && disk.isReadOnly())
        return QStringLiteral("the disk holding %1 is read-only")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (disk.isValid() && disk.bytesAvailable() < fullDiskBytes)
        return QStringLiteral("the disk is full");
    if (!folder.isWritable())
        return QStringLiteral("there is no permission to write in %1")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (file.exists() && !file.isWritable())
        return QStringLiteral("%1 is read-only").arg(QDir::toNativeSeparators(file.absoluteFilePath()));
    return QStringLiteral("the file could not be written");
}

} // namespace glintmark
