#include "api/ZdBaseProgress.h"

#include "core/objects/ZdWeakPtr.h"

ZdBaseProgress::ZdBaseProgress() : m_weakSelf(_zdWeakPtr::createNew(this)) {}

ZdBaseProgress::~ZdBaseProgress()
{
    if (!m_weakSelf)
        return;
    stopCallbacks();
    m_weakSelf->release();
    m_weakSelf = nullptr;
}

void ZdBaseProgress::stopCallbacks()
{
    if (m_weakSelf)
        m_weakSelf->setTarget(nullptr);
}

bool ZdBaseProgress::pollAbortOut(bool *abort)
{
    const bool answer = pollAbort();
    if (abort)
        *abort = answer;
    return answer;
}

bool ZdBaseProgress::percentDoneOut(int percent, bool *abort)
{
    const bool answer = percentDone(percent);
    if (abort)
        *abort = answer;
    return answer;
}
