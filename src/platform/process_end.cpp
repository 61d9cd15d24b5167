/*
 * Flushes the open C streams before TerminateProcess, which would drop their buffered output;
 * elsewhere the exit code is simply handed back.
 */
#include "process_end.h"

#include <QtGlobal>
#include <cstdio>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace glintmark {

int endOfProgram(int exitCode)
{
#ifdef Q_OS_WIN
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(exitCode));
#endif
    return exitCode;
}

} // namespace glintmark
