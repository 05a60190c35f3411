#pragma once
// The calls the byte sources and sinks make on a call's ProgressMonitor. They
// reach the monitor of the runtime layer when it is built in; until then a
// monitor asks for no stop and counts nothing.
#include <cstdint>

class LogBase;
class ProgressMonitor;

// Adds the amount; true when the call must stop.
bool progressConsume(ProgressMonitor *pm, uint64_t amount, LogBase &log);
void progressConsumeNoAbort(ProgressMonitor *pm, uint64_t amount, LogBase &log);
// True when the call must stop.
bool progressAbortCheck(ProgressMonitor *pm, LogBase &log);
bool progressIsAborted(ProgressMonitor *pm, LogBase &log);
