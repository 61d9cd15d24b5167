#pragma once
// Text on standard output or standard error, any name whole: on a Windows
// console as wide characters (the console's code page holds few of them),
// elsewhere, and redirected to a file or a pipe, as UTF-8.

#include <QString>
#include <cstdio>

namespace glintmark::cli {

// Writes the text as it is; errors show in the stream's error flag, as
// fputs's do.
void writeText(std::FILE* stream, const QString& text);

} // namespace glintmark::cli
