// The members of the public task wrappers, written once over the wrapper
// frame of each string flavour: ZdTask (narrow), ZdTaskU (UTF-16) and ZdTaskW
// (wide). Each forwards to the ClsTask it holds; the frame decides what counts
// as a live implementation and how text goes in and out. Defined, for the
// three frames, in ZdTaskWrapper.cpp.
#pragma once

#include "api/ZdByteData.h"
#include "api/ZdString.h"

class ClsTask;

template <typename Frame> class _zdTaskWrapper : public Frame {
public:
    using Unit = typename Frame::Unit;
    // Holds a new empty task.
    _zdTaskWrapper();
    // Adopts the task's reference (none added); null or the held task changes nothing.
    void attachTask(ClsTask *task);
    void attachImpl(ClsTask *task);
    void resetContent();
    bool get_Finished();
    int get_HeartbeatIntervalMs();
    void put_HeartbeatIntervalMs(int ms);
    bool get_NotStarted();
    bool get_KeepProgressInfo();
    void put_KeepProgressInfo(bool keep);
    bool get_Active();
    int get_PercentDone();
    int get_ProgressInfoCount();
    int get_StatusCode();
    int get_TaskId();
    bool get_CallSucceeded();
    void get_ResultErrorText(ZdString &out);
    const Unit *resultErrorText();
    void get_ResultType(ZdString &out);
    const Unit *resultType();
    void get_Status(ZdString &out);
    const Unit *status();
    void get_UserText(ZdString &out);
    const Unit *userText();
    void put_UserText(const Unit *text);
    bool Cancel();
    bool ClearProgressInfo();
    bool CopyResultBytes(ZdByteData &out);
    bool GetResultBool();
    bool GetResultBytes(ZdByteData &out);
    int GetResultInt();
    bool GetResultString(ZdString &out);
    // Null when there is no string result.
    const Unit *getResultString();
    const Unit *resultString();
    bool GetProgressInfoName(int index, ZdString &out);
    const Unit *progressInfoName(int index);
    bool GetProgressInfoValue(int index, ZdString &out);
    const Unit *progressInfoValue(int index);
    bool RemoveProgressInfo(int index);
    bool Run();
    bool RunSynchronously();
    bool SleepMs(int ms);
    bool Wait(int maxWaitMs);

private:
    ClsTask *task() const;
    template <typename Get> void fill(ZdString &out, Get &&get);
    // The success flag cleared on entry and set from the result.
    template <typename Op> bool result(Op &&op);
    // The success flag cleared on entry and left false.
    template <typename Op> bool cleared(Op &&op);
    template <typename Get> const Unit *ringResult(Get &&get);
};
