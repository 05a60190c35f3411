// One deferred call of a library method: the target object, a task function
// that calls the real method, the call's arguments and its typed result. The
// application runs it on the thread pool (Run) or on its own thread
// (RunSynchronously), waits for it, polls it, cancels it, and reads the result.
// While the call runs, the real method reports to the task's own progress
// collector, which forwards events to the application's callback router.
//
// Status: empty (1) -> loaded (2) -> queued (3) -> running (4) -> completed (7)
// or aborted (6); queued -> canceled (5). A task runs at most once.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/progress/AsyncProgressEvent.h"
#include "core/tasks/ClsTaskBase.h"
#include "core/containers/ExtPtrArray.h"
#include "core/tasks/ZdTaskArg.h"

class DataBuffer;

class ClsTask : public _clsTaskBase {
public:
    // Reads the arguments, calls the target's method with progressEvent() as
    // its sink, stores the result; true when the method was called.
    using TaskFunction = bool (*)(ClsBase *target, ClsTask *task);

    ~ClsTask() override;
    // A new task with one reference, or null.
    static ClsTask *createNew();
    static int64_t liveTaskCount();

    // --- Building (asynchronous wrapper methods) ---
    // Takes ownership of the router that forwards events to the application.
    void setCallbackRouter(ProgressEvent *router);
    bool pushStringArg(const char *text, bool utf8);
    bool pushWideStringArg(const wchar_t *text);
    bool pushWideStringArg(const char16_t *text);
    // Takes over the string.
    bool pushXStringArg(XString *text);
    // Not owned: the caller keeps obj alive until the task has run.
    bool pushObjectArg(ZandrelObject *obj);
    bool pushInt32Arg(uint32_t value);
    bool pushInt64Arg(int64_t value);
    bool pushBoolArg(bool value);
    // Takes over the bytes (the caller's buffer is left empty).
    bool pushBytesArg(DataBuffer &bytes);
    bool pushBytesArgCopy(const DataBuffer &bytes);
    // Holds a reference of its own.
    bool pushClsArg(ClsBase *obj);
    // Holds the target (one reference) and the function: "loaded" with a target, else "empty".
    void setTaskFunction(ClsBase *target, TaskFunction fn);
    ProgressEvent *progressEvent() { return &m_progress; }

    // --- Reading arguments (task functions); false, 0 or null on a wrong type or index ---
    bool getStringArg(int32_t index, XString &out);
    ZandrelObject *getObjectArg(int32_t index);
    uint32_t getInt32Arg(int32_t index);
    int64_t getInt64Arg(int32_t index);
    bool getBoolArg(int32_t index);
    bool getBytesArg(int32_t index, DataBuffer &out);
    ClsBase *getClsArg(int32_t index);
    int32_t getArgType(int32_t index);

    // --- Setting the result (task functions) ---
    void setResultBool(bool value);
    void setResultInt(int32_t value);
    void setResultUint32(uint32_t value);
    void setResultInt64(int64_t value);
    // A copy when the call succeeded, else no value.
    void setResultString(bool success, const XString &text);
    // Takes over the bytes whatever the success.
    void setResultBytes(bool success, DataBuffer &bytes);
    // Takes over the caller's only reference of a freshly made object.
    void setResultObject(ClsBase *obj);

    // --- Public operations ---
    bool Run();
    bool RunSynchronously();
    // 0 waits without limit, a negative time means 600000 ms; true once the task has ended.
    bool Wait(int32_t maxWaitMs);
    bool Cancel();
    void SleepMillis(int32_t ms);
    void Status(XString &out);
    int32_t get_StatusCode() const;
    bool get_NotYetRun() const;
    bool get_InProgress() const;
    bool get_HasEnded() const;
    int32_t get_TaskNumber() const;
    bool get_MethodSuccess() const;
    int32_t get_LastPercentDone() const;
    void get_UserText(XString &out);
    void put_UserText(const XString &text);
    void ResultType(XString &out);
    bool GetResultBool();
    int32_t GetResultInt();
    bool GetResultString(XString &out);
    // The result object when its class id matches (no reference added), else null.
    ClsBase *GetResultObject(int32_t classId);
    bool GetResultBytes(DataBuffer &out);
    bool CopyResultBytes(DataBuffer &out);
    void ResultErrorText(XString &out);
    bool get_RecordProgressInfo() const;
    void put_RecordProgressInfo(bool record);
    int32_t get_ProgressInfoCount();
    bool GetProgressInfoName(int32_t index, XString &out);
    bool GetProgressInfoValue(int32_t index, XString &out);
    bool RemoveProgressInfoItem(int32_t index);
    void ClearProgressInfoItems();

    // Set by the callback router while the application's task-finished callback runs.
    bool inCallback() const { return m_inCallback.load(std::memory_order_acquire); }
    void setInCallback(bool in) { m_inCallback.store(in, std::memory_order_release); }

    // Queued (pool side): "queued" when queued; canceled by the pool's shutdown.
    void markQueued() { setStatus(kQueued); }
    void cancelByPool();

    bool executeTask(LogBase &log) override;

private:
    ClsTask();
    bool runTask(LogBase &log);
    bool isUsable() const;
    bool pushArg(_zdTaskArg *arg);
    _zdTaskArg *argAt(int32_t index, int32_t type);
    void captureTargetOutcome();

    ClsBase *m_target = nullptr;
    TaskFunction m_function = nullptr;
    ExtPtrArray m_args;
    _zdTaskArg m_result;
    XString m_resultErrorText;
    std::atomic<bool> m_methodSuccess{false};
    AsyncProgressEvent m_progress;
    std::atomic<bool> m_inCallback{false};
};
