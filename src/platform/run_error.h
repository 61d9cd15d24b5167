#pragma once
// Failures travel as values: an error number and a description, the way the
// program's error reports show them. No exceptions cross a library boundary.

#include "error_numbers.h"
#include "outcome.h"

#include <QString>
#include <optional>
#include <utility>

namespace glintmark {

struct RunError {
    int number = 0;
    QString description;
};

// Error numbers the program raises itself, with the descriptions users see.
namespace errors {
RunError invalidArgument();                     // 5
RunError overflow();                            // 6
RunError subscriptOutOfRange();                 // 9
RunError typeMismatch();                        // 13
RunError fileNotFound(const QString& path);     // 53
RunError permissionDenied(const QString& path); // 70
RunError folderInUse(const QString& folder);    // 75: another run writes into it
RunError pathNotFound(const QString& path);     // 76
RunError objectNotSet();                        // 91
RunError invalidPropertyValue();                // 380
RunError cannotCreateObject();                  // 429
RunError clipboardBusy();                       // 521
} // namespace errors

using Status = BasicStatus<RunError>;
template <typename T> using Result = BasicResult<T, RunError>;

} // namespace glintmark
