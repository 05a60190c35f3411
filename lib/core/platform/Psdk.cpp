#include "core/platform/Psdk.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<uint32_t> g_corruptObjectCalls{0};
}

int64_t Psdk::currentUnixTime() { return int64_t(std::time(nullptr)); }

void Psdk::corruptObjectHook(int) { g_corruptObjectCalls.fetch_add(1, std::memory_order_relaxed); }

void Psdk::corruptObjectHook2(int) { g_corruptObjectCalls.fetch_add(1, std::memory_order_relaxed); }

uint32_t Psdk::corruptObjectHookCount() { return g_corruptObjectCalls.load(std::memory_order_relaxed); }

int32_t Psdk::checkRange(int32_t value, int32_t min, int32_t max)
{
    if (value < min || value > max)
        corruptObjectHook(0);
    return value;
}
