#pragma once
// A reader in the program's own process, for the browser, where no process
// can be started: each document is read in a session of its own from its
// Open to its Quit, as a reader process reads it, through the same requests
// and answers. What a reader process's end does for a hostile document, the
// page does by reading each document in a Web Worker of its own.

#include "reader_connection.h"

#include <memory>

namespace glintmark::built_in {

std::unique_ptr<ReaderConnection> inProcessReader(const ReaderLimits& limits);

} // namespace glintmark::built_in
