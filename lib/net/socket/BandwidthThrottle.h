// Holds the rate of one direction of a socket under a limit in bytes per
// second over a sliding window of five one-second buckets.
#pragma once

#include <cstdint>

class LogBase;
class ProgressMonitor;

class BandwidthBucket {
public:
    virtual ~BandwidthBucket() = default;
    uint32_t m_startTick = 0;
    int64_t m_bytes = 0;
};

class BandwidthThrottle {
public:
    static constexpr uint32_t kWindowMs = 5000;
    static constexpr uint32_t kBucketMs = 1000;
    static constexpr uint32_t kMaxWaitMs = 10000;

    virtual ~BandwidthThrottle() = default;

    void setBytesPerSec(int32_t limit) { m_limit = limit; }
    int64_t bytesPerSec() const { return m_limit; }
    bool limited() const { return m_limit > 0; }
    // Sleeps until n more bytes keep the rate under the limit; true when the application aborted.
    bool waitForGo(uint32_t n, ProgressMonitor *pm, LogBase &log);
    void adjustCurrentBucket(int64_t difference);
    int64_t computeRate(int64_t &windowBytes, uint32_t &oldestTick);
    int64_t currentRate();
    void resetBuckets();

private:
    // Index of the bucket that takes bytes now, or -1 when all five are in use.
    int32_t currentBucket(uint32_t now);

    BandwidthBucket m_buckets[5];
    int64_t m_limit = 0;
    int32_t m_current = 0;
};
