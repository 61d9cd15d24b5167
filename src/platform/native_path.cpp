/*
 * Carries path bytes into QString and back, and opens, measures and makes paths through that
 * conversion. Outside Windows, pathFromNative decodes well-formed UTF-8 and turns each other byte
 * into a lone surrogate; nativePath undoes this just before a system call. The two must agree on
 * the surrogate range, or a name read from a listing would not open again. The Windows half hands
 * the same jobs to Qt.
 */
#include "native_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace glintmark {

#ifndef Q_OS_WIN

namespace {

constexpr char16_t escapedBase = 0xDC00; // + the byte, for bytes 0x80..0xFF

// The range starts at 0x80 because a smaller byte is valid UTF-8 by itself and is never escaped.
bool isEscapedByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF), or 0.
int utf8SequenceAt(const QByteArray& bytes, qsizetype at)
{
    // Past the end this gives 0, which is no continuation byte, so a sequence cut short by the end
    // of the name is refused without further bounds checks.
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : 0; };
    const quint8 b0 = byte(at);
    const auto continuation = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
    if (b0 < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return continuation(at + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const quint8 b1 = byte(at + 1);
        // The 0xED test also protects the escapes: the bytes ED B3 A9 would decode to U+DCE9,
        // which nativePath would write back as the single byte E9.
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F))
            return 0;
        return continuation(at + 1) && continuation(at + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const quint8 b1 = byte(at + 1);
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F))
            return 0;
        return continuation(at + 1) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

QString pathFromNative(const QByteArray& bytes)
{
    QString path;
    path.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        if (const int n = utf8SequenceAt(bytes, at)) {
            path += QString::fromUtf8(bytes.constData() + at, n);
            at += n;
        } else {
            // Byte 0xE9 becomes 0xDC00 + 0xE9 = 0xDCE9. Moving on by one byte only lets a valid
            // sequence right after it still be decoded.
            path += QChar(char16_t(escapedBase + quint8(bytes[at])));
            ++at;
        }
    }
    return path;
}

QByteArray nativePath(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path.at(i).unicode();
        // Real pairs are tested first and encoded as one unit. Their low half may lie in
        // 0xDC80..0xDCFF and must not be taken for an escaped byte.
        if (QChar::isHighSurrogate(c) && i + 1 < n && path.at(i + 1).isLowSurrogate()) {
            bytes += QStringView(path).mid(i, 2).toUtf8();
            ++i;
        } else if (isEscapedByte(c)) {
            bytes += char(c - escapedBase);
        } else {
            bytes += QStringView(path).mid(i, 1).toUtf8();
        }
    }
    return bytes;
}

QString shownPath(const QString& path)
{
    return withBytesEscaped(path);
}

QString withBytesEscaped(const QString& path)
{
    QString shown;
    shown.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path.at(i).unicode();
        const bool pairStart = QChar::isHighSurrogate(c) && i + 1 < path.size() && path.at(i + 1).isLowSurrogate();
        // The low half of a real pair may fall in the escape range, so it is copied as it is. A
        // lone 0xDCE9 is shown as \xE9.
        const bool pairEnd = QChar::isLowSurrogate(c) && i > 0 && path.at(i - 1).isHighSurrogate();
        if (isEscapedByte(c) && !pairEnd && !pairStart)
            shown += QStringLiteral("\\x") + QString::number(int(c - escapedBase), 16).toUpper();
        else
            shown += path.at(i);
    }
    return shown;
}

QString absolutePath(const QString& path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

PathKind pathKind(const QString& path)
{
    struct stat info { };
    // Any failure of stat counts as missing, so a link to nowhere does too.
    if (::stat(nativePath(path).constData(), &info) != 0)
        return PathKind::Missing;
    return S_ISREG(info.st_mode) ? PathKind::File : S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

qint64 fileSize(const QString& path)
{
    struct stat info { };
    return ::stat(nativePath(path).constData(), &info) == 0 ? qint64(info.st_size) : -1;
}

bool openForReading(QFile& file, const QString& path)
{
    const int descriptor = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Once this succeeds the QFile owns the descriptor and closes it. If it fails, the descriptor
    // is still this function's to close.
    if (file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(descriptor);
    return false;
}

bool makeFolders(const QString& path)
{
    const QByteArray native = nativePath(QDir::cleanPath(path));
    // Makes one folder at each slash and one at the end: "/a/b" gives "/a", then "/a/b". Starting
    // at 1 keeps the leading slash from yielding an empty part.
    for (qsizetype end = 1; end <= native.size(); ++end) {
        if (end < native.size() && native.at(end) != '/')
            continue;
        const QByteArray part = native.left(end);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    // mkdir also reports EEXIST when a file has the name, so the last word is whether a folder
    // stands there now.
    return pathKind(path) == PathKind::Folder;
}

#else

QString pathFromNative(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString withBytesEscaped(const QString& text)
{
    return text;
}

QString absolutePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

PathKind pathKind(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return PathKind::Missing;
    return info.isFile() ? PathKind::File : info.isDir() ? PathKind::Folder : PathKind::Other;
}

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo gives size 0 for a missing file; asking exists() first keeps that apart from an
    // empty one.
    return info.exists() ? info.size() : -1;
}

bool openForReading(QFile& file, const QString& path)
{
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

bool makeFolders(const QString& path)
{
    return QDir().mkpath(path);
}

#endif

} // namespace glintmark
