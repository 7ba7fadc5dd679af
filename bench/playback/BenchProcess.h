// What the playback benchmarks read of their own process and how they wait: resident memory from
// /proc/self/status, a fresh start of the peak count, processor time, and waiting while the Qt
// events run.
#pragma once

#include <functional>

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when it cannot be read.
long processStatusKb(const char* field);
// Starts the peak resident memory count afresh.
void resetPeakRss();
// Processor time of the process so far, user and system, in seconds.
double processCpuSeconds();
// Handles events until done() holds; for a number of milliseconds.
void runEvents(const std::function<bool()>& done);
void runEventsFor(int ms);
