// A table of high-resolution timing counters, one per hot spot of the network
// and stream code, that a log may own. Each counter accumulates the ticks
// between its starts and stops and counts the completed pairs. No lock.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

class LogBase;

class _zdPerfCounters : public ZandrelObject {
public:
    static constexpr uint32_t kNumCounters = 83;
    // Counters with fewer accumulated ticks are left out of the dump.
    static constexpr uint64_t kDumpThreshold = 20;

    // Indexes above 82 do nothing.
    void start(uint32_t index);
    // Adds the ticks since the start when the clock has advanced past it.
    void stop(uint32_t index);
    void resetAll();
    uint64_t accumulatedTicks(uint32_t index) const { return index < kNumCounters ? m_accumulated[index] : 0; }
    uint64_t callCount(uint32_t index) const { return index < kNumCounters ? m_calls[index] : 0; }
    void zeroCounter(uint32_t index);

    static uint64_t ticksToMicroseconds(uint64_t ticks);
    static uint64_t now();
    static const char *counterName(uint32_t index);
    // The indexes in the order the dump visits them.
    static const uint8_t *dumpOrder(uint32_t &count);

private:
    uint64_t m_start[kNumCounters] = {};
    uint64_t m_accumulated[kNumCounters] = {};
    uint64_t m_calls[kNumCounters] = {};
};

// Stops one counter of a log's table when the scope ends (started when it begins).
class _zdPerfExitor {
public:
    _zdPerfExitor() = default;
    _zdPerfExitor(LogBase *log, uint32_t index);
    virtual ~_zdPerfExitor();
    _zdPerfExitor(const _zdPerfExitor &) = delete;
    _zdPerfExitor &operator=(const _zdPerfExitor &) = delete;

private:
    LogBase *m_log = nullptr;
    uint32_t m_index = 0;
};
