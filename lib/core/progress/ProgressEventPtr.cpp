#include "core/progress/ProgressEventPtr.h"

#include <new>

#include "core/objects/ZdWeakPtr.h"

ProgressEventPtr::ProgressEventPtr(_zdWeakPtr *target) : m_target(target)
{
    if (m_target)
        m_target->addRef();
}

ProgressEventPtr::~ProgressEventPtr()
{
    if (m_target)
        m_target->release();
    m_target = nullptr;
    m_ptrTag = 0;
}

ProgressEventPtr *ProgressEventPtr::createNew(_zdWeakPtr *target) { return new (std::nothrow) ProgressEventPtr(target); }

template <typename Fn> void ProgressEventPtr::forward(Fn &&fn)
{
    if (!m_target)
        return;
    auto *sink = static_cast<ProgressEvent *>(m_target->lockTarget());
    if (!sink)
        return;
    fire(sink, fn);
    m_target->unlockTarget();
}

void ProgressEventPtr::PercentDone(int32_t percent, bool *abort)
{
    clearAbortOut(abort);
    forward([&](ProgressEvent &s) { s.PercentDone(percent, abort); });
}

void ProgressEventPtr::pollAbort(bool *abort)
{
    clearAbortOut(abort);
    forward([&](ProgressEvent &s) { s.pollAbort(abort); });
}

void ProgressEventPtr::reportInfo(const char *name, const char *value)
{
    forward([&](ProgressEvent &s) { s.reportInfo(name, value); });
}

void ProgressEventPtr::taskFinished(ClsTask *task)
{
    forward([&](ProgressEvent &s) { s.taskFinished(task); });
}

void ProgressEventPtr::reportText(const char *text)
{
    forward([&](ProgressEvent &s) { s.reportText(text); });
}

void ProgressEventPtr::reportData(const unsigned char *bytes, uint32_t n)
{
    forward([&](ProgressEvent &s) { s.reportData(bytes, n); });
}

#define ZD_PE_DEFINE_FORWARD(name, params, args, abortOut, clears)                                            \
    void ProgressEventPtr::name params                                                                         \
    {                                                                                                          \
        clearAbortOut(abortOut);                                                                               \
        forward([&](ProgressEvent &s) { s.name args; });                                                       \
    }
ZD_PROGRESS_BYTE_EVENTS(ZD_PE_DEFINE_FORWARD)
ZD_PROGRESS_EVENTS_10_17(ZD_PE_DEFINE_FORWARD)
ZD_PROGRESS_HTTP_EVENTS(ZD_PE_DEFINE_FORWARD)
ZD_PROGRESS_EVENTS_24_25(ZD_PE_DEFINE_FORWARD)
ZD_PROGRESS_EVENTS_26_39(ZD_PE_DEFINE_FORWARD)
#undef ZD_PE_DEFINE_FORWARD
