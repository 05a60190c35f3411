#include "core/tasks/ClsTaskBase.h"

#include "core/log/LogBase.h"
#include "crypto/rng/ZandrelRand.h"

namespace {

struct StatusName {
    const char *text;
    const char *logged;
};

constexpr StatusName kStatusNames[] = {
    {"empty", "TASK_STATUS_EMPTY"},       {"loaded", "TASK_STATUS_LOADED"},   {"queued", "TASK_STATUS_QUEUED"},
    {"running", "TASK_STATUS_RUNNING"},   {"canceled", "TASK_STATUS_CANCELED"}, {"aborted", "TASK_STATUS_ABORTED"},
    {"completed", "TASK_STATUS_COMPLETED"},
};

const StatusName *statusNameOf(int32_t code)
{
    return code >= _clsTaskBase::kEmpty && code <= _clsTaskBase::kCompleted ? &kStatusNames[code - 1] : nullptr;
}

} // namespace

_clsTaskBase::_clsTaskBase() : m_taskId(int32_t(ZandrelRand::nextUniqueId() & 0x7FFFFFFF))
{
    m_statusText.setFromUtf8(statusText(kEmpty));
}

_clsTaskBase::~_clsTaskBase() { m_taskTag = 0; }

bool _clsTaskBase::executeTask(LogBase &) { return false; }

const char *_clsTaskBase::statusText(int32_t code)
{
    const StatusName *name = statusNameOf(code);
    return name ? name->text : "";
}

void _clsTaskBase::logStatus(LogBase &log, const char *tag, int32_t code)
{
    if (const StatusName *name = statusNameOf(code))
        log.logData(tag, name->logged);
    else
        log.logDataLong(tag, code);
}

void _clsTaskBase::setStatus(int32_t code)
{
    CritSecExitor lock(this);
    m_statusText.setFromUtf8(statusText(code));
    m_statusCode.store(code, std::memory_order_release);
}

void _clsTaskBase::copyStatusText(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_statusText);
}
