#include "core/platform/Psdk.h"

#include <time.h>

#include <atomic>

namespace {
std::atomic<uint32_t> g_corruptObjectCalls{0};

PsdkRealtime systemRealtime()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return {int64_t(ts.tv_sec), uint32_t(ts.tv_nsec)};
}
} // namespace

#ifdef ZD_TEST_HOOKS
namespace {
std::atomic<int64_t> g_fixedUnixTime{0};
}

void Psdk::setFixedUnixTime(int64_t seconds) { g_fixedUnixTime.store(seconds); }

PsdkRealtime Psdk::currentRealtime()
{
    const int64_t fixed = g_fixedUnixTime.load();
    return fixed ? PsdkRealtime{fixed, 0} : systemRealtime();
}
#else
PsdkRealtime Psdk::currentRealtime() { return systemRealtime(); }
#endif

int64_t Psdk::currentUnixTime() { return currentRealtime().sec; }

void Psdk::corruptObjectHook(int) { g_corruptObjectCalls.fetch_add(1, std::memory_order_relaxed); }

void Psdk::corruptObjectHook2(int) { g_corruptObjectCalls.fetch_add(1, std::memory_order_relaxed); }

uint32_t Psdk::corruptObjectHookCount() { return g_corruptObjectCalls.load(std::memory_order_relaxed); }

int32_t Psdk::checkRange(int32_t value, int32_t min, int32_t max)
{
    if (value < min || value > max)
        corruptObjectHook(0);
    return value;
}
