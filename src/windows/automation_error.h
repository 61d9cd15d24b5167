#pragma once
// Failures of the Windows layer travel as values, as everywhere in the
// program: a run-time error number and a description. The layer is plain
// C++ and Win32 (no Qt), so it carries its own small result types; the
// backend adapters turn them into the engine's.

#include "platform/error_numbers.h"
#include "platform/outcome.h"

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

using Done = BasicStatus<AutomationError>;
template <typename T> using Outcome = BasicResult<T, AutomationError>;

// The run-time error a failed COM call becomes when it brings no exception
// record: the HRESULT as a signed number, described in plain words.
AutomationError errorOfHresult(long hresult);
// Plain words for an HRESULT. Wine's FormatMessage knows no text for the
// dispatch errors, so the common automation failures are named here.
std::wstring describeHresult(long hresult);

} // namespace glintmark::windows
