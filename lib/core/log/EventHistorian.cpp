#include "core/log/EventHistorian.h"

#include "core/strings/CStrings.h"

EventHistorian::~EventHistorian() { m_target.store(nullptr); }

void EventHistorian::PercentDone(int32_t percent, bool *abort)
{
    if (recordFlag()) {
        char text[12];
        intToDecimal(percent, text);
        m_history.add("PercentDone", text);
    }
    m_lastPercent.store(percent);
    if (ProgressEvent *target = forwardTarget())
        fire(target, [&](ProgressEvent &t) { t.PercentDone(percent, abort); });
    else if (abort)
        *abort = defaultAbort();
}

void EventHistorian::pollAbort(bool *abort)
{
    if (ProgressEvent *target = forwardTarget())
        fire(target, [&](ProgressEvent &t) { t.pollAbort(abort); });
    else if (abort)
        *abort = defaultAbort();
}

void EventHistorian::reportInfo(const char *name, const char *value)
{
    if (recordFlag())
        m_history.add(name, value);
    if (name && value)
        fire(forwardTarget(), [&](ProgressEvent &t) { t.reportInfo(name, value); });
}

void EventHistorian::taskFinished(ClsTask *task)
{
    if (task)
        fire(forwardTarget(), [&](ProgressEvent &t) { t.taskFinished(task); });
}

void EventHistorian::reportText(const char *text)
{
    if (text)
        fire(forwardTarget(), [&](ProgressEvent &t) { t.reportText(text); });
}

void EventHistorian::reportData(const unsigned char *bytes, uint32_t n)
{
    if (bytes)
        fire(forwardTarget(), [&](ProgressEvent &t) { t.reportData(bytes, n); });
}

void EventHistorian::recordCount(const char *countName, const char *rateName, int64_t count, uint32_t bytesPerSec)
{
    if (!recordFlag())
        return;
    char text[21];
    int64ToDecimal(count, text);
    m_history.add(countName, text);
    uintToDecimal(bytesPerSec, text);
    m_history.add(rateName, text);
}

void EventHistorian::reportSendBytes(int64_t count, uint32_t bytesPerSec)
{
    recordCount("SendByteCount", "SendBytesPerSec", count, bytesPerSec);
    fire(forwardTarget(), [&](ProgressEvent &t) { t.reportSendBytes(count, bytesPerSec); });
}

void EventHistorian::reportRecvBytes(int64_t count, uint32_t bytesPerSec)
{
    recordCount("RecvByteCount", "RecvBytesPerSec", count, bytesPerSec);
    fire(forwardTarget(), [&](ProgressEvent &t) { t.reportRecvBytes(count, bytesPerSec); });
}

#define ZD_PE_DEFINE_FORWARD(name, params, args, abortOut, clears)                                            \
    void EventHistorian::name params                                                                           \
    {                                                                                                          \
        fire(forwardTarget(), [&](ProgressEvent &t) { t.name args; });                                         \
    }
ZD_PROGRESS_EVENTS_10_17(ZD_PE_DEFINE_FORWARD)
ZD_PROGRESS_HTTP_EVENTS(ZD_PE_DEFINE_FORWARD)
ZD_PROGRESS_EVENTS_24_25(ZD_PE_DEFINE_FORWARD)
#undef ZD_PE_DEFINE_FORWARD
