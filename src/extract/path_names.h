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
QString collapseSeparators(const QString& path);
// The separator a path built on this folder text should use: a backslash for
// backslash paths, otherwise the platform's own.
QChar separatorFor(const QString& folderText);

} // namespace glintmark
