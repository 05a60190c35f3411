/*
 * Paces a transfer by sleeping before bytes move. waitForGo books the planned bytes in a bucket,
 * compares the time the window's total should have taken with the time that has passed, and sleeps
 * off the difference. adjustCurrentBucket later corrects that booking, so it works on the bucket
 * waitForGo chose last. computeRate also expires old buckets, which is what frees one for
 * currentBucket to reuse.
 */
#include "net/socket/BandwidthThrottle.h"

#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/SocketSys.h"

int64_t BandwidthThrottle::computeRate(int64_t &windowBytes, uint32_t &oldestTick)
{
    windowBytes = 0;
    oldestTick = 0;
    const uint32_t now = SocketSys::tickCount();
    // Keeps now - kWindowMs below from wrapping under zero while the tick count is still small.
    if (now < kWindowMs)
        return 0;
    for (BandwidthBucket &b : m_buckets) {
        if (b.m_bytes == 0 || b.m_startTick == 0)
            continue;
        if (b.m_startTick < now - kWindowMs) {
            b.m_startTick = 0;
            b.m_bytes = 0;
            continue;
        }
        windowBytes += b.m_bytes;
        if (oldestTick == 0 || b.m_startTick < oldestTick)
            oldestTick = b.m_startTick;
    }
    if (windowBytes == 0 || now < oldestTick)
        return 0;
    const uint32_t span = now - oldestTick;
    // The 20 ms floor prevents a division by zero and damps bursts: 1000 bytes booked 5 ms ago
    // give 1000 * 1000 / 20 = 50000 bytes per second, not 200000.
    return windowBytes * 1000 / (span < 20 ? 20 : span);
}

int64_t BandwidthThrottle::currentRate()
{
    int64_t bytes;
    uint32_t oldest;
    return computeRate(bytes, oldest);
}

void BandwidthThrottle::resetBuckets()
{
    for (BandwidthBucket &b : m_buckets) {
        b.m_startTick = 0;
        b.m_bytes = 0;
    }
}

void BandwidthThrottle::adjustCurrentBucket(int64_t difference)
{
    if (m_current < 0 || m_current > 4)
        return;
    BandwidthBucket &b = m_buckets[m_current];
    b.m_bytes += difference;
    if (b.m_bytes < 0)
        b.m_bytes = 0;
}

int32_t BandwidthThrottle::currentBucket(uint32_t now)
{
    for (int32_t i = 0; i < 5; ++i) {
        BandwidthBucket &b = m_buckets[i];
        if (b.m_startTick == 0)
            continue;
        // A start later than now means the tick count has wrapped, so the bucket's age can't be
        // computed and it is freed.
        if (b.m_startTick > now) {
            b.m_startTick = 0;
            b.m_bytes = 0;
            continue;
        }
        if (now - b.m_startTick <= kBucketMs)
            return i;
    }
    for (int32_t i = 0; i < 5; ++i) {
        if (m_buckets[i].m_startTick == 0) {
            m_buckets[i].m_startTick = now;
            m_buckets[i].m_bytes = 0;
            return i;
        }
    }
    return -1;
}

bool BandwidthThrottle::waitForGo(uint32_t n, ProgressMonitor *pm, LogBase &log)
{
    if (m_limit <= 0 || n == 0)
        return false;
    int64_t windowBytes;
    uint32_t oldest;
    computeRate(windowBytes, oldest);
    const uint32_t now = SocketSys::tickCount();
    if (now < oldest) {
        resetBuckets();
        return false;
    }
    const int32_t idx = currentBucket(now);
    if (idx < 0) {
        resetBuckets();
        return false;
    }
    m_buckets[idx].m_bytes += n;
    m_current = idx;
    // computeRate ran before n was booked, so n is added here. With a limit of 1000, 3000 bytes
    // since 2000 ms ago and n = 500, 3500 ms are due and 2000 have passed, which leaves a wait of
    // 1500 ms.
    const int64_t allowedMs = (windowBytes + n) * 1000 / m_limit;
    const int64_t passedMs = windowBytes == 0 ? static_cast<int64_t>(now) : static_cast<int64_t>(now - oldest);
    if (allowedMs <= passedMs)
        return false;
    int64_t wait = allowedMs - passedMs;
    if (wait > kMaxWaitMs)
        wait = kMaxWaitMs;
    const uint32_t hb = pm ? pm->heartbeatMs() : 0;
    // A wait shorter than one heartbeat is slept in one go, without an abort check.
    if (hb == 0 || wait < hb) {
        PsdkWin32::sleepMs(static_cast<uint32_t>(wait));
        return false;
    }
    while (wait > 0) {
        const uint32_t slice = wait < hb ? static_cast<uint32_t>(wait) : hb;
        PsdkWin32::sleepMs(slice);
        wait -= slice;
        if (pm->abortCheck(log))
            return true;
    }
    return false;
}
