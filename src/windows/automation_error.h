#pragma once
// Failures of the Windows layer travel as values, as everywhere in the
// program: a run-time error number and a description. The layer is plain
// C++ and Win32 (no Qt), so it carries its own small result types; the
// backend adapters turn them into the engine's.

#include "platform/error_numbers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace glintmark::windows {

// The program's error numbers (platform/error_numbers.h), as this layer names them.
namespace error_number = glintmark::error_number;

struct AutomationError {
    std::int32_t number = 0; // an HRESULT as a signed number, or a run-time error number
    std::wstring description;
};

class Done {
public:
    Done() = default;
    Done(AutomationError error) : error_(std::move(error)) { } // NOLINT: implicit on purpose
    bool isOk() const { return !error_; }
    explicit operator bool() const { return isOk(); }
    const AutomationError& error() const { return *error_; }

private:
    std::optional<AutomationError> error_;
};

template <typename T> class Outcome {
public:
    Outcome(T value) : value_(std::move(value)) { }               // NOLINT: implicit on purpose
    Outcome(AutomationError error) : error_(std::move(error)) { } // NOLINT
    bool isOk() const { return value_.has_value(); }
    explicit operator bool() const { return isOk(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const AutomationError& error() const { return error_; }
    Done done() const { return isOk() ? Done() : Done(error_); }

private:
    std::optional<T> value_;
    AutomationError error_;
};

// The run-time error a failed COM call becomes when it brings no exception
// record: the HRESULT as a signed number, described in plain words.
AutomationError errorOfHresult(long hresult);
// Plain words for an HRESULT. Wine's FormatMessage knows no text for the
// dispatch errors, so the common automation failures are named here.
std::wstring describeHresult(long hresult);

} // namespace glintmark::windows
