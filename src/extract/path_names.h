#pragma once
// The small path routines the document walk names its output files with.
// They work on backslash paths and, the same way, on slash paths.

#include "platform/run_error.h"

#include <QString>

namespace glintmark {

// The text before the last "."; error 5 when there is none.
Result<QString> stripExtension(const QString& text);
// The text after the last separator; the whole text when there is none.
QString fileNameOf(const QString& path);
// The text up to and including the last separator; empty when there is none.
QString folderOf(const QString& path);
// Doubled separators become single ones; a leading run of backslashes becomes
// exactly two (a network path), a leading run of slashes exactly one.
// On Windows a slash and a backslash side by side are doubled too (a folder
// as Qt names it, "C:/docs/", joined with a backslash); elsewhere a backslash
// may be part of a name and only the same one twice is doubled.
QString collapseSeparators(const QString& path);
enum class SeparatorStyle { Windows, Posix };
QString collapseSeparators(const QString& path, SeparatorStyle style);
// The separator a path built on this folder text should use: a backslash for
// backslash paths, otherwise the platform's own.
QChar separatorFor(const QString& folderText);
// "news-3.jpg" from "news", 3 and ".jpg": a picture's name after its
// document and its shape's number.
QString numberedName(const QString& stem, int counter, const QString& extension);
// The file part of `name` in `folder`, joined with `separator`, doubled
// separators collapsed.
QString nameInFolder(const QString& folder, QChar separator, const QString& name);
// A file name (without extension) made from the name a picture was inserted
// with, as a document stores it (a path, a file name or a web address): its
// last part, without query, extension or percent-escapes, safe on every file
// system it may go to — no character Windows forbids, no reserved device
// name, no trailing dot or space, at most 120 characters. Empty when nothing
// usable is left.
QString safeFileStem(const QString& insertedName);

} // namespace glintmark
