#pragma once
// A message that names a path is laid out by words, and a line may break
// after any "/" or "\": left alone, "…could not write in /" ends a line and
// "tmp/out" starts the next. Each path's root is tied to the folder after it
// with an invisible word joiner, so a path breaks only between its folders.

#include <QString>

namespace glintmark {

// The text with a word joiner (U+2060) after the root of every path in it:
// "/", "C:/", "//server/share/" (and the same with backslashes, after which
// lines do not break today, but may with another text engine).
QString pathsWrapAsPaths(const QString& text);
// The text as it was given, for copying: without the joiners.
QString withoutWrapJoiners(QString text);

} // namespace glintmark
