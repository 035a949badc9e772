#pragma once

// Named steps of the flows that move money, where a test run can end the
// process as a power cut would: no destructor, no flush of anything the
// program did not already write. Off unless the environment asks for it.
//
//   QUORVEL_CRASH_AT=<name>[#<n>]  ends the process (exit code kCrashExitCode)
//                                  the n-th time (1 by default) <name> is reached;
//   QUORVEL_CRASH_TRACE=<file>     appends every name reached, one per line.
//
// Each step is named where it is reached, as a literal: reach("finish.sending").
// The crash sweep reads the names from the sources and fails on any step no
// row of its table reaches, and on a reach() whose name it cannot read.
namespace crash_point {

inline constexpr int kCrashExitCode = 86;

void reach(const char* name);

// Reads the environment again (tests that set it after the first step).
void reload();

}  // namespace crash_point
