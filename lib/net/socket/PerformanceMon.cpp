#include "net/socket/PerformanceMon.h"

#include "core/progress/ProgressEvent.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/SocketSys.h"

namespace {
ProgressEvent *sinkOf(ProgressMonitor *pm) { return pm ? pm->getEventSink() : nullptr; }
} // namespace

PerformanceMon::PerformanceMon() : m_chunkStart(SocketSys::tickCount()) {}

void PerformanceMon::resetPerformanceMon(LogBase &)
{
    m_totalElapsed = m_totalBytes = m_chunkBytes = 0;
    m_lastEventTick = 0;
    m_lastReportedBytes = 0;
    m_lastReportedRate = 0;
    m_chunkStart = SocketSys::tickCount();
}

void PerformanceMon::beginPerformanceChunk(LogBase &)
{
    m_chunkBytes = 0;
    m_lastEventTick = 0;
    m_chunkStart = SocketSys::tickCount();
}

void PerformanceMon::updatePerformance32(uint32_t bytes, ProgressMonitor *pm, LogBase &log)
{
    if (bytes == 0)
        return;
    m_chunkBytes += bytes;
    if (ProgressEvent *sink = sinkOf(pm))
        checkFireEvent(false, sink, log);
}

void PerformanceMon::updatePerformance32_2(uint32_t count, uint32_t size, ProgressMonitor *pm, LogBase &log)
{
    if (count == 0 || size == 0)
        return;
    m_chunkBytes += static_cast<uint64_t>(count) * size;
    if (ProgressEvent *sink = sinkOf(pm))
        checkFireEvent(false, sink, log);
}

void PerformanceMon::forcePerfUpdate(ProgressMonitor *pm, LogBase &log)
{
    if (ProgressEvent *sink = sinkOf(pm))
        checkFireEvent(true, sink, log);
}

void PerformanceMon::endPerformanceChunk(ProgressMonitor *pm, LogBase &log)
{
    ProgressEvent *sink = sinkOf(pm);
    if (!sink)
        return;
    checkFireEvent(true, sink, log);
    const uint32_t now = SocketSys::tickCount();
    if (now < m_chunkStart || now < m_lastEventTick) {
        resetPerformanceMon(log);
        return;
    }
    m_totalElapsed += now - m_chunkStart;
    m_totalBytes += m_chunkBytes;
    m_lastEventTick = 0;
    m_chunkBytes = 0;
    m_chunkStart = now;
}

void PerformanceMon::checkFireEvent(bool forced, ProgressEvent *sink, LogBase &log)
{
    const uint32_t now = SocketSys::tickCount();
    if (!forced && (now < m_chunkStart || now < m_lastEventTick)) {
        resetPerformanceMon(log);
        return;
    }
    if (!forced && now - m_lastEventTick < m_eventInterval)
        return;
    m_lastEventTick = now;
    if (!forced && now == m_chunkStart)
        return;
    const uint64_t bytes = m_totalBytes + m_chunkBytes;
    uint64_t elapsed = m_totalElapsed + (now - m_chunkStart);
    if (elapsed == 0)
        elapsed = 1;
    const int64_t rate = static_cast<int64_t>(bytes * 1000 / elapsed);
    if (rate > 0xFFFFFFFFLL)
        return;
    if (bytes == m_lastReportedBytes && rate == m_lastReportedRate)
        return;
    const bool send = m_mode == Send;
    ProgressEvent::fire(sink, [&](ProgressEvent &e) {
        if (send)
            e.reportSendBytes(static_cast<int64_t>(bytes), static_cast<uint32_t>(rate));
        else
            e.reportRecvBytes(static_cast<int64_t>(bytes), static_cast<uint32_t>(rate));
        e.reportInfoInt64(send ? "SendByteCount" : "RcvByteCount", static_cast<int64_t>(bytes));
        e.reportInfoInt64(send ? "SendBytesPerSec" : "RcvBytesPerSec", rate);
    });
    m_lastReportedBytes = bytes;
    m_lastReportedRate = rate;
}
