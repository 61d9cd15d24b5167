#pragma once
// PATHs read from a file or standard input, for --files-from: one a line
// (a carriage return before the line end is dropped), or separated by NUL
// characters, so that find -print0 and batch runners can feed a run.

#include <QStringList>
#include <optional>

namespace glintmark::cli {

// The paths, or nothing when the list cannot be read or is not a list of
// lines (it holds NUL characters: find -print0's, meant for --null), with
// the reason in `problem`. Empty entries are skipped.
std::optional<QStringList> readPathList(const QString& from, bool nullSeparated, QString& problem);

} // namespace glintmark::cli
