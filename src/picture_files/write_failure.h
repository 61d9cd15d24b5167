#pragma once
// Why a picture file could not be written, in words a user can act on.

#include <QString>

namespace glintmark {

// Looks at the file's name and its folder after a write failed: a name too
// long for the file system, a missing folder, a read-only disk or folder, a
// full disk; otherwise a general reason.
QString writeFailureReason(const QString& fileName);

} // namespace glintmark
