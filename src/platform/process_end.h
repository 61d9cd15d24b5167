#pragma once
// How a program ends once its work is done and every object is gone.
//
// On Windows a process that has used child processes can stop for good in
// its libraries' unloading, after main has returned (seen under Wine: one
// thread left, waiting on a wait callback whose threads exit had already
// ended). Everything the program wrote is closed by then, so it flushes its
// streams and ends at once. Elsewhere it returns as usual.

namespace glintmark {

int endOfProgram(int exitCode);

} // namespace glintmark
