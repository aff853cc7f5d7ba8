// A developer's timing of start-up: one line on stderr per step, with the milliseconds since
// the process began and the processor time of the thread that got there. Off unless
// KOLVANT_STARTUP_TRACE is set (to anything but "0") or Enable is called; when off, a mark is one
// relaxed load.
#pragma once

#include <string_view>

namespace kolvant::StartupTrace {

/// True when marks are written.
bool On();
/// Turns the trace on (the command line's switch).
void Enable();
/// Writes "startup <ms since exec> ms  cpu <the calling thread's processor ms> ms  <step>",
/// from any thread. Nothing when off.
void Mark(std::string_view step);
/// Like Mark, adding how long the step itself took.
void MarkTook(std::string_view step, double tookMs);
/// Milliseconds on a steady clock, for a step's own duration.
double NowMs();

/// The process's age when its own counters were read: `runWaitMs` is the time it ran or waited
/// for a processor (exact, but blind to sleeps); `tickAgeMs` is from the kernel's start time in
/// clock ticks (coarse, never short by more than `tickMs`). The exact one wins unless the coarse
/// one shows the process must have slept.
double ProcessAgeMs(double runWaitMs, double tickAgeMs, double tickMs);

}  // namespace kolvant::StartupTrace
