#include "core/progress/ProgressMonitor.h"

#include "core/strings/CStrings.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/tasks/ZdThreadPool.h"

namespace {

constexpr int64_t kScaleDownAbove = 1000000;

int64_t notNegative(int64_t v) { return v < 0 ? 0 : v; }

} // namespace

ProgressMonitor::ProgressMonitor(ProgressEvent *sink, uint32_t heartbeatMs, uint32_t percentScale, int64_t total)
{
    reinit(sink, heartbeatMs, percentScale, total);
    m_asyncCall = m_sink->isAsyncSink() && m_sink != &m_ownEvent;
}

ProgressMonitor::ProgressMonitor() { reinit(nullptr, 0, kDefaultScale, 0); }

ProgressMonitor::~ProgressMonitor() { m_sink = nullptr; }

uint32_t ProgressMonitor::clampScale(uint32_t scale)
{
    if (scale < 10)
        return kDefaultScale;
    return scale > kMaxScale ? kMaxScale : scale;
}

void ProgressMonitor::reinit(ProgressEvent *sink, uint32_t heartbeatMs, uint32_t percentScale, int64_t total)
{
    m_lastPercent = 0;
    m_sink = sink ? sink : &m_ownEvent;
    m_aborted = false;
    m_lastEventTick = PsdkWin32::tickCount();
    m_totalAmount64 = notNegative(total);
    m_consumed64 = 0;
    m_resumePoint64 = 0;
    m_heartbeatMs = heartbeatMs;
    m_percentScale = clampScale(percentScale);
    m_lastHeartbeatTick = 0;
    m_suspended = false;
    m_noAbortPoll = false;
}

ProgressEvent *ProgressMonitor::getEventSink() const { return hasValidObjectTag() ? m_sink : nullptr; }

void ProgressMonitor::clearAbort()
{
    m_ownEvent.setAbortFlag(false);
    m_aborted = false;
}

uint32_t ProgressMonitor::percentOf(int64_t consumed, int64_t total) const
{
    if (!hasValidObjectTag())
        return 0;
    if (total <= 0)
        return m_percentScale;
    while (total > kScaleDownAbove) {
        total /= 10;
        consumed /= 10;
    }
    return uint32_t(int64_t(m_percentScale) * consumed / total);
}

uint32_t ProgressMonitor::percentDone() const { return percentOf(m_consumed64, m_totalAmount64); }

bool ProgressMonitor::isAborted(LogBase &log)
{
    if (!hasValidObjectTag()) {
        log.logError("Invalid ProgressMonitor Object!");
        return true;
    }
    if (log.takeAbortRequest())
        m_aborted = true;
    return m_aborted;
}

bool ProgressMonitor::abortCheck(LogBase &log)
{
    if (!hasValidObjectTag())
        return false;
    if (m_asyncCall && _zdThreadPool::isFinalizing()) {
        log.logInfo("Aborting async method call because the thread pool is being finalized.");
        return true;
    }
    if (log.takeAbortRequest()) {
        m_aborted = true;
        return true;
    }
    if (m_aborted)
        return true;
    if (!m_sink)
        return false;
    if (ProgressEvent::isValidSink(m_sink) && m_sink->abortFlag())
        return true;
    if (m_heartbeatMs == 0)
        return false;
    const uint32_t now = PsdkWin32::tickCount();
    if (now <= m_lastHeartbeatTick) {
        m_lastHeartbeatTick = now;
        return false;
    }
    if (now - m_lastHeartbeatTick >= m_heartbeatMs) {
        heartbeat();
        return m_aborted;
    }
    return false;
}

void ProgressMonitor::heartbeat()
{
    if (!hasValidObjectTag())
        return;
    m_lastHeartbeatTick = m_lastEventTick = PsdkWin32::tickCount();
    if (m_aborted)
        return;
    ProgressEvent::fire(m_sink, [&](ProgressEvent &s) {
        bool abort = false;
        s.pollAbort(&abort);
        m_aborted = abort;
    });
}

bool ProgressMonitor::firePercentDone(uint32_t percent, LogBase &log, const char *detailTag)
{
    m_lastPercent = percent;
    if (log.m_verboseProgress)
        log.logDataUint32(detailTag, percent);
    bool abort = false;
    ProgressEvent::fire(m_sink, [&](ProgressEvent &s) { s.PercentDone(int32_t(percent), &abort); });
    if (abort)
        m_aborted = true;
    return abort;
}

bool ProgressMonitor::consumeProgress(int64_t amount, LogBase &log)
{
    if (!hasValidObjectTag())
        return false;
    amount = notNegative(amount);
    const bool detailed = log.m_verboseProgress;
    const bool counting = !m_suspended && m_totalAmount64 > 0;
    uint32_t before = 0;
    uint32_t after = 0;
    if (counting) {
        if (detailed)
            log.logDataInt64("consumeProgress", amount);
        before = percentDone();
        m_consumed64 += amount;
        if (m_consumed64 > m_totalAmount64) {
            if (detailed) {
                log.logError("Amount consumed is greater than the total.");
                log.logDataInt64("m_consumed64", m_consumed64);
                log.logDataInt64("m_totalAmount64", m_totalAmount64);
            }
            m_consumed64 = m_totalAmount64;
        }
        after = percentDone();
    }
    const uint32_t now = PsdkWin32::tickCount();
    if (m_sink && counting && after > before && after > m_lastPercent) {
        m_lastEventTick = now;
        firePercentDone(after, log, "percentDoneCB");
    } else if (m_sink && !m_noAbortPoll && m_heartbeatMs != 0 && now - m_lastEventTick > m_heartbeatMs) {
        m_lastHeartbeatTick = m_lastEventTick = now;
        bool abort = false;
        ProgressEvent::fire(m_sink, [&](ProgressEvent &s) { s.pollAbort(&abort); });
        if (abort)
            m_aborted = true;
    }
    return m_aborted;
}

void ProgressMonitor::consumeProgressNoAbort(int64_t amount, LogBase &log)
{
    if (m_suspended || amount < 0)
        return;
    m_noAbortPoll = true;
    consumeProgress(amount, log);
    m_noAbortPoll = false;
}

void ProgressMonitor::consumeRemaining(LogBase &log)
{
    const int64_t remaining = m_totalAmount64 - m_consumed64;
    if (remaining > 0)
        consumeProgressNoAbort(remaining, log);
}

void ProgressMonitor::setAmountConsumed(int64_t amount, bool &abort, LogBase &log)
{
    abort = false;
    if (!hasValidObjectTag())
        return;
    amount = notNegative(amount);
    if (log.m_verboseProgress)
        log.logDataInt64("setAmountConsumed", amount);
    const uint32_t before = percentDone();
    m_consumed64 = amount > m_totalAmount64 ? m_totalAmount64 : amount;
    const uint32_t after = percentDone();
    if (m_sink && after > before && after > m_lastPercent)
        abort = firePercentDone(after, log, "setPercentDoneCB");
}

void ProgressMonitor::progressReset(int64_t total, LogBase &log)
{
    if (!hasValidObjectTag())
        return;
    if (log.m_verboseProgress)
        log.logDataInt64("progressReset", total);
    m_consumed64 = 0;
    m_totalAmount64 = notNegative(total);
    m_aborted = false;
    m_lastPercent = 0;
    if (m_resumePoint64 == 0)
        return;
    if (m_resumePoint64 > m_totalAmount64)
        m_resumePoint64 = m_totalAmount64;
    m_resumePoint64 = notNegative(m_resumePoint64);
    bool ignored = false;
    setAmountConsumed(m_resumePoint64, ignored, log);
}

void ProgressMonitor::progressInfo(const char *name, const char *value)
{
    if (!name || !value)
        return;
    ProgressEvent::fire(m_sink, [&](ProgressEvent &s) { s.reportInfo(name, value); });
}

void ProgressMonitor::progressInfoInt(const char *name, int32_t value)
{
    char text[12];
    intToDecimal(value, text);
    progressInfo(name, text);
}

void ProgressMonitor::progressInfoInt64(const char *name, int64_t value)
{
    char text[21];
    int64ToDecimal(value, text);
    progressInfo(name, text);
}

void ProgressMonitor::reportText(const char *text)
{
    if (text)
        ProgressEvent::fire(m_sink, [&](ProgressEvent &s) { s.reportText(text); });
}

void ProgressMonitor::reportData(const unsigned char *bytes, uint32_t n)
{
    if (bytes && n)
        ProgressEvent::fire(m_sink, [&](ProgressEvent &s) { s.reportData(bytes, n); });
}
