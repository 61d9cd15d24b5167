#pragma once
// Paths are bytes on Linux, and not every name is UTF-8: archives copied from
// old Windows machines hold Latin-1 names ("caf\xE9.pub"). Qt reads names as
// UTF-8 and turns what is not into U+FFFD, which names no file. Here each
// byte that is not part of UTF-8 becomes a lone surrogate (U+DC80..U+DCFF)
// and back, so a name goes from the arguments or a folder listing to the
// file system unchanged; the names written from it open again.
//
// Qt's own file classes cannot open such names: where a document's or an
// output's path is opened, made or looked at, these are used. On Windows
// names are UTF-16 already, and these are Qt's.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace glintmark {

QString pathFromNative(const QByteArray& bytes);
QByteArray nativePath(const QString& path);
// A path for messages: native separators, each byte that is not UTF-8
// written as \xNN, so that nothing of it is lost or garbled.
QString shownPath(const QString& path);
// Any text that may hold such a path, with those bytes written \xNN.
QString withBytesEscaped(const QString& text);
// The path from the root: relative ones from the current folder, by the
// text alone (Qt's file information would garble a name that is not UTF-8).
QString absolutePath(const QString& path);

// What the file system says of a path (following links).
enum class PathKind { Missing, File, Folder, Other };
PathKind pathKind(const QString& path);
qint64 fileSize(const QString& path); // -1 when it cannot be told
// Opens a file to read by its path's own bytes.
bool openForReading(QFile& file, const QString& path);
// Makes the folder and the ones above it that are missing.
bool makeFolders(const QString& path);

} // namespace glintmark
