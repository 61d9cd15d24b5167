#pragma once
// Whether a path is a regular file: reading a named pipe, a device or a
// socket as a document would wait forever or never end.

#include <QString>

namespace glintmark {

// What the path is when it is not a regular file (following links): "a
// named pipe", "a device", "a socket"; empty for a regular file, a folder or
// a path that is not there.
QString nonRegularFileKind(const QString& path);

} // namespace glintmark
