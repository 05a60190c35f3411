#pragma once
// The wall clock the library reads. time() takes a coarse clock that can still show
// the last second a few milliseconds into the next, so a test that brackets the
// library's reading of "now" reads this one.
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
