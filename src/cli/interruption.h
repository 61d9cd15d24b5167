#pragma once
// Ctrl+C, a kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) ask a run
// to stop after the document it is on: the pictures written so far keep
// their names, nothing is left half-written, and the run says how far it
// got. Any of them again ends the program at once, removing the files it was
// writing first.

namespace glintmark::cli {

// From now on, the signals above are noted instead of ending the program.
void watchForInterruption();
// The signal that asked the run to stop, or 0.
int interruptingSignal();

} // namespace glintmark::cli
