#include "api/AsyncCall.h"

#include "api/PevCallbackRouter.h"
#include "api/ZdByteData.h"
#include "api/ZdClassWithCallbacks.h"
#include "api/ZdTask.h"
#include "core/buffers/DataBuffer.h"
#include "core/objects/ClsBase.h"

_zdAsyncCall::_zdAsyncCall(ZdMultiByteBase &wrapper, _zdWeakPtr *callback, int32_t kind) : m_wrapper(wrapper)
{
    m_impl = wrapper.checkedImpl();
    if (!m_impl)
        return;
    m_task = ClsTask::createNew();
    if (m_task)
        m_task->setCallbackRouter(PevCallbackRouter::createNew(callback, kind));
}

_zdAsyncCall::_zdAsyncCall(ZdClassWithCallbacks &wrapper)
    : _zdAsyncCall(wrapper, wrapper.getEventCallbackRef(), wrapper.callbackKind())
{
}

_zdAsyncCall::~_zdAsyncCall()
{
    if (m_task)
        m_task->release();
}

void _zdAsyncCall::push(const char *text) { m_task->pushStringArg(text ? text : "", m_wrapper.get_Utf8()); }
void _zdAsyncCall::push(int value) { m_task->pushInt32Arg(static_cast<uint32_t>(value)); }
void _zdAsyncCall::push(bool value) { m_task->pushBoolArg(value); }

void _zdAsyncCall::push(const ZdByteData &bytes)
{
    if (const DataBuffer *db = bytes.getImpl())
        m_task->pushBytesArgCopy(*db);
    else
        m_task->pushBytesArgCopy(DataBuffer());
}

void _zdAsyncCall::push(ClsBase *impl) { m_task->pushClsArg(impl); }

ZdTask *_zdAsyncCall::finish(const char *methodName, ClsTask::TaskFunction function)
{
    if (!m_task)
        return nullptr;
    m_task->setTaskFunction(m_impl, function);
    ZdTask *task = ZdTask::createNew();
    if (!task)
        return nullptr;
    task->put_Utf8(m_wrapper.get_Utf8());
    task->attachTask(m_task);
    m_task = nullptr;
    m_impl->logMethodResult(methodName, true);
    return task;
}
