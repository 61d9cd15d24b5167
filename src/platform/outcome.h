#pragma once
// Failures travel as values: the result of a step is its value or its
// error, and a step with no value is done or failed with its error. Plain
// C++, so that the Qt-free Windows layer carries the same kinds with its own
// error type.

#include <optional>
#include <utility>

namespace glintmark {

// Done, or failed with an error.
template <typename Error> class BasicStatus {
public:
    BasicStatus() = default;
    BasicStatus(Error error) : error_(std::move(error)) { } // NOLINT: implicit on purpose
    bool isOk() const { return !error_; }
    explicit operator bool() const { return isOk(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

// A value, or the error that stopped it.
template <typename T, typename Error> class BasicResult {
public:
    BasicResult(T value) : value_(std::move(value)) { }     // NOLINT: implicit on purpose
    BasicResult(Error error) : error_(std::move(error)) { } // NOLINT
    bool isOk() const { return value_.has_value(); }
    explicit operator bool() const { return isOk(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const Error& error() const { return error_; }
    BasicStatus<Error> status() const { return isOk() ? BasicStatus<Error>() : BasicStatus<Error>(error_); }

private:
    std::optional<T> value_;
    Error error_;
};

} // namespace glintmark
