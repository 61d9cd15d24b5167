#pragma once
// Failures travel as values: an error number and a description, the way the
// program's error reports show them. No exceptions cross a library boundary.

#include <QString>
#include <optional>
#include <utility>

namespace glintmark {

struct RunError {
    int number = 0;
    QString description;
};

// Every error number the program raises, by its run-time name. Code names
// these, never the bare number.
namespace error_number {
constexpr int invalidProcedureCall = 5;
constexpr int overflow = 6;
constexpr int outOfMemory = 7;
constexpr int subscriptOutOfRange = 9;
constexpr int typeMismatch = 13;
constexpr int fileNotFound = 53;
constexpr int permissionDenied = 70;
constexpr int pathFileAccess = 75;
constexpr int pathNotFound = 76;
constexpr int objectNotSet = 91;
constexpr int invalidFileFormat = 321;
constexpr int invalidPropertyValue = 380;
constexpr int cannotCreateObject = 429;
constexpr int serverUnavailable = 462; // "The remote server machine does not exist or is unavailable"
constexpr int invalidPicture = 481;
constexpr int clipboardBusy = 521;
constexpr int bufferTooSmall = 20476; // the open-files dialog's selection did not fit
} // namespace error_number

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
