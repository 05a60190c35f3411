#include "core/progress/ProgressMonitorHolder.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"

ProgressMonitorHolder::ProgressMonitorHolder(ProgressEvent *sink, uint32_t heartbeatMs, uint32_t percentScale,
                                             int64_t total)
{
    if (sink)
        m_pm = new (std::nothrow) ProgressMonitor(sink, heartbeatMs, percentScale, total < 0 ? 0 : total);
}

ProgressMonitorHolder::~ProgressMonitorHolder() { ZandrelObject::deleteObject(m_pm); }

ProgressMonitor *ProgressMonitorHolder::getPm()
{
    if (m_pm && !m_pm->hasValidObjectTag())
        m_pm = nullptr;
    return m_pm;
}

void ProgressMonitorHolder::consumeRemaining(LogBase &log)
{
    if (ProgressMonitor *pm = getPm())
        pm->consumeRemaining(log);
}

void ProgressMonitorHolder::progressReset(int64_t total, LogBase &log)
{
    if (ProgressMonitor *pm = getPm())
        pm->progressReset(total, log);
}

bool ProgressMonitorHolder::isAborted(LogBase &log)
{
    if (ProgressMonitor *pm = getPm())
        return pm->isAborted(log);
    return log.takeAbortRequest();
}

bool ProgressMonitorHolder::abortCheck(LogBase &log)
{
    if (ProgressMonitor *pm = getPm())
        return pm->isAborted(log) || pm->abortCheck(log);
    return log.takeAbortRequest();
}

void ProgressMonitorHolder::reinit(ProgressEvent *sink, uint32_t heartbeatMs, uint32_t percentScale, int64_t total)
{
    if (ProgressMonitor *pm = getPm())
        pm->reinit(sink, heartbeatMs, percentScale, total);
}

void ProgressMonitorHolder::recreateWithOwnEvent(uint32_t percentScale, int64_t total)
{
    ZandrelObject::deleteObject(m_pm);
    m_pm = new (std::nothrow) ProgressMonitor(nullptr, 100, percentScale, total);
}

AsyncProgressEvent *ProgressMonitorHolder::ownEvent()
{
    ProgressMonitor *pm = getPm();
    return pm ? pm->ownEvent() : nullptr;
}

void ProgressMonitorHolder::requestAbort()
{
    if (ProgressMonitor *pm = getPm())
        pm->requestAbort();
}

void ProgressMonitorHolder::clearAbort()
{
    if (ProgressMonitor *pm = getPm())
        pm->clearAbort();
}
