#pragma once
// Failures travel as values: an error number and a description, the way the
// program's error reports show them. No exceptions cross a library boundary.

#include "error_numbers.h"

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

class Status {
public:
    Status() = default;
    Status(RunError error) : error_(std::move(error)) { } // NOLINT: implicit on purpose
    bool isOk() const { return !error_; }
    explicit operator bool() const { return isOk(); }
    const RunError& error() const { return *error_; }

private:
    std::optional<RunError> error_;
};

template <typename T> class Result {
public:
    Result(T value) : value_(std::move(value)) { }        // NOLINT: implicit on purpose
    Result(RunError error) : error_(std::move(error)) { } // NOLINT
    bool isOk() const { return value_.has_value(); }
    explicit operator bool() const { return isOk(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const RunError& error() const { return error_; }
    Status status() const { return isOk() ? Status() : Status(error_); }

private:
    std::optional<T> value_;
    RunError error_;
};

} // namespace glintmark
