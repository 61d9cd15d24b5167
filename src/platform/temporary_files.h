#pragma once
// Files being written under a temporary name, as a signal handler can see
// them: a program a signal ends in the middle of writing removes them first,
// so that nothing half-written is left behind (a second Ctrl+C ends the
// program at once, and must not leave its .part files).

#include <QByteArray>

namespace glintmark::temporary_files {

// A temporary file now exists under this name (the file system's bytes);
// false when the program is ending, and the file must be removed at once.
bool add(const QByteArray& name);
// It has been named for good, or removed.
void forget(const QByteArray& name);
// Removes every one that still exists; any added from now on is refused.
// Safe in a signal handler: no memory is taken and no lock waited on.
void removeAllNow();

} // namespace glintmark::temporary_files
