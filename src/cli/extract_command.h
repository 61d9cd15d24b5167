#pragma once
// glintmark-extract: the document walk over files and folders, from a shell.

#include "command_line.h"

namespace glintmark::cli {

// Runs the command; returns the exit code (0 all read, 1 any failed, 2 bad usage).
int runExtractCommand(const CommandLine& command);

} // namespace glintmark::cli
