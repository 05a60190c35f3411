// Throughput of one direction of a socket, reported as byte-count and
// bytes-per-second events to the call's event sink at most every 100 ms.
#pragma once

#include <cstdint>

class LogBase;
class ProgressEvent;
class ProgressMonitor;

class PerformanceMon {
public:
    enum Mode : int32_t { General = 0, Send = 1, Receive = 2 };

    PerformanceMon();
    virtual ~PerformanceMon() = default;

    void setMode(int32_t mode) { m_mode = mode; }
    void resetPerformanceMon(LogBase &log);
    void beginPerformanceChunk(LogBase &log);
    void endPerformanceChunk(ProgressMonitor *pm, LogBase &log);
    void updatePerformance32(uint32_t bytes, ProgressMonitor *pm, LogBase &log);
    void updatePerformance32_2(uint32_t count, uint32_t size, ProgressMonitor *pm, LogBase &log);
    void forcePerfUpdate(ProgressMonitor *pm, LogBase &log);
    void checkFireEvent(bool forced, ProgressEvent *sink, LogBase &log);

private:
    uint64_t m_totalElapsed = 0;
    uint64_t m_totalBytes = 0;
    uint32_t m_chunkStart = 0;
    uint64_t m_chunkBytes = 0;
    uint32_t m_lastEventTick = 0;
    uint64_t m_lastReportedBytes = 0;
    int64_t m_lastReportedRate = 0;
    uint32_t m_eventInterval = 100;
    int32_t m_mode = General;
};
