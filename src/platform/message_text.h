#pragma once
// A message that names a path is laid out by words, and a line may break
// after any "/" or "\": left alone, "…could not write in /" ends a line and
// "tmp/out" starts the next. A message box lays its text out itself so that
// a path breaks only between its folders, and its text stays the text as
// written (a screen reader, a copy, a program reading the box get just that).

#include <QFont>
#include <QString>
#include <QStringList>

class QLabel;

namespace glintmark {

// The lines of `text` at `width` pixels in `font`, as a message shows them:
// broken at spaces and between a path's folders, never after its root ("/",
// "C:/", "//server/share/", and the same with backslashes); each line is a
// piece of the text as given, and a newline in it starts a line.
QStringList messageLines(const QString& text, const QFont& font, qreal width);

// The lines Qt's own word wrap gives `text` at `width` pixels in `font`
// (messageLines is this, with paths' roots tied to their folders).
QStringList wrappedLines(const QString& text, const QFont& font, qreal width);

// Makes `label` draw its text in those lines (its text is left as it is).
void layOutPathsWhole(QLabel* label);

} // namespace glintmark
