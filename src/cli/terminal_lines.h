#pragma once
// What glintmark-extract says on the terminal: every message one line with
// the program's name before it, and the progress line that a carriage return
// takes back.

#include <QString>

namespace glintmark::cli {

// One message is one line: a name holding a newline or another control
// character shows it escaped (\n, \t, \x1B), as bytes that are not UTF-8 are.
QString oneLine(const QString& text);

// "glintmark-extract: <text>" on the standard error stream, as one line.
void printError(const QString& text);

// "[3/59] brochure.pub", cut to fit in `columns` (a line that wraps cannot be
// taken back with a carriage return): the name loses its middle first.
QString progressLine(qsizetype at, qsizetype of, const QString& name, int columns);

// How wide the terminal is; 80 when it cannot be told.
int terminalColumns(int descriptor);

} // namespace glintmark::cli
