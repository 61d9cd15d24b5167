#pragma once
// The Windows layer's errors as the engine's run-time errors (Windows only):
// the same number, the description as the user reads it.

#include "platform/run_error.h"
#include "windows/automation_error.h"

namespace glintmark {

inline RunError runErrorOf(const windows::AutomationError& error)
{
    return {error.number, QString::fromStdWString(error.description)};
}

inline Status statusOf(const windows::Done& done)
{
    if (!done)
        return runErrorOf(done.error());
    return {};
}

} // namespace glintmark
