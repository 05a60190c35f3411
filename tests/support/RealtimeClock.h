#pragma once
// The wall clock the library reads for "now" (Psdk::currentRealtime), read here
// without the library, so that a test can bracket the library's readings. time()
// takes a coarse clock that can still show the last second a few milliseconds
// into the next: never bracket with it.
#include <time.h>

#include <cstdint>

namespace zdtest {

inline int64_t realtimeSeconds()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec);
}

} // namespace zdtest
