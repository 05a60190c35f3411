#include "core/platform/Psdk.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<uint32_t> g_corruptObjectCalls{0};
}

#ifdef ZD_TEST_HOOKS
namespace {
std::atomic<int64_t> g_fixedUnixTime{0};
}

void Psdk::setFixedUnixTime(int64_t seconds) { g_fixedUnixTime.store(seconds); }

int64_t Psdk::currentUnixTime()
{
    const int64_t fixed = g_fixedUnixTime.load();
    return fixed ? fixed : int64_t(std::time(nullptr));
}
#else
int64_t Psdk::currentUnixTime() { return int64_t(std::time(nullptr)); }
#endif

void Psdk::corruptObjectHook(int) { g_corruptObjectCalls.fetch_add(1, std::memory_order_relaxed); }

void Psdk::corruptObjectHook2(int) { g_corruptObjectCalls.fetch_add(1, std::memory_order_relaxed); }

uint32_t Psdk::corruptObjectHookCount() { return g_corruptObjectCalls.load(std::memory_order_relaxed); }

int32_t Psdk::checkRange(int32_t value, int32_t min, int32_t max)
{
    if (value < min || value > max)
        corruptObjectHook(0);
    return value;
}
