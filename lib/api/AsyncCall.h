// The frame of a wrapper's asynchronous method: a new task that holds the
// call's arguments, the wrapper's implementation as target, the task function
// that will make the call, and a router to the wrapper's callback object; the
// caller gets it in a new ZdTask. Nothing runs until the task does.
#pragma once

#include <cstdint>

#include "core/tasks/ClsTask.h"

class ClsBase;
class ZdByteData;
class ZdClassWithCallbacks;
class ZdMultiByteBase;
class ZdTask;
class _zdWeakPtr;

class _zdAsyncCall {
public:
    // A task over the wrapper's live implementation; none when the
    // implementation is missing or dead, or memory runs out.
    _zdAsyncCall(ZdMultiByteBase &wrapper, _zdWeakPtr *callback, int32_t kind);
    explicit _zdAsyncCall(ZdClassWithCallbacks &wrapper);
    // Releases a task that was not handed out.
    ~_zdAsyncCall();
    _zdAsyncCall(const _zdAsyncCall &) = delete;
    _zdAsyncCall &operator=(const _zdAsyncCall &) = delete;

    bool isReady() const { return m_task != nullptr; }

    // Arguments in the order of the synchronous method's parameters: text in
    // the wrapper's mode now, a copy of the bytes, the implementation of a
    // public object (a missing one makes the task find it missing).
    void push(const char *text);
    void push(int value);
    void push(bool value);
    void push(const ZdByteData &bytes);
    void push(ClsBase *impl);

    // The loaded task in a new ZdTask in the wrapper's mode, with "Success."
    // logged for the method's name; null when the task or wrapper is missing.
    ZdTask *finish(const char *methodName, ClsTask::TaskFunction function);

private:
    ZdMultiByteBase &m_wrapper;
    ClsBase *m_impl = nullptr;
    ClsTask *m_task = nullptr;
};

// The whole asynchronous method: args in parameter order.
template <typename Wrapper, typename... A>
ZdTask *startAsync(Wrapper &wrapper, const char *methodName, ClsTask::TaskFunction function, A &&...args)
{
    _zdAsyncCall call(wrapper);
    if (!call.isReady())
        return nullptr;
    (call.push(args), ...);
    return call.finish(methodName, function);
}
