#pragma once
// The reader child as a process: its limits and seal set, then its loop
// over the requests on standard input, each answered on standard output
// (pixels in shared memory where the system allows).

namespace glintmark::reader {

// The child's main loop over standard input and output; the process's exit status.
int runReaderChild(int argc, char** argv);

} // namespace glintmark::reader
