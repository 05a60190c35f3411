// The members of the public task wrappers, written once over the wrapper
// frame of each string flavour: ZdTask (narrow), ZdTaskU (UTF-16) and ZdTaskW
// (wide). Each forwards to the ClsTask it holds; the frame decides what counts
// as a live implementation and how text goes in and out.
#pragma once

#include <cstdint>

#include "api/ZdByteData.h"
#include "api/ZdString.h"
#include "core/tasks/ClsTask.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"

template <typename Frame> class _zdTaskWrapper : public Frame {
public:
    using Unit = typename Frame::Unit;

    // Holds a new empty task.
    _zdTaskWrapper() { this->m_core.attach(ClsTask::createNew()); }

    // Adopts the task's reference (none added); null or the held task changes nothing.
    void attachTask(ClsTask *task) { this->m_core.attach(task); }
    void attachImpl(ClsTask *task) { attachTask(task); }
    void resetContent()
    {
        if (ClsBase *impl = this->m_core.impl())
            impl->resetContent();
    }

    bool get_Finished()
    {
        ClsTask *t = task();
        return !t || t->get_HasEnded();
    }
    int get_HeartbeatIntervalMs() { return task() ? task()->get_HeartbeatIntervalMs() : 0; }
    void put_HeartbeatIntervalMs(int ms)
    {
        if (task())
            task()->put_HeartbeatIntervalMs(ms);
    }
    bool get_NotStarted() { return task() && task()->get_NotYetRun(); }
    bool get_KeepProgressInfo() { return task() && task()->get_RecordProgressInfo(); }
    void put_KeepProgressInfo(bool keep)
    {
        if (task())
            task()->put_RecordProgressInfo(keep);
    }
    bool get_Active() { return task() && task()->get_InProgress(); }
    int get_PercentDone() { return task() ? task()->get_LastPercentDone() : 0; }
    int get_ProgressInfoCount() { return task() ? task()->get_ProgressInfoCount() : 0; }
    int get_StatusCode() { return task() ? task()->get_StatusCode() : ClsTask::kAborted; }
    int get_TaskId() { return task() ? task()->get_TaskNumber() : 0; }
    bool get_CallSucceeded() { return task() && task()->get_MethodSuccess(); }

    void get_ResultErrorText(ZdString &out) { fill(out, [](ClsTask &t, XString &x) { t.ResultErrorText(x); }); }
    const Unit *resultErrorText() { return this->ringForm([&](ZdString &s) { get_ResultErrorText(s); }); }
    void get_ResultType(ZdString &out) { fill(out, [](ClsTask &t, XString &x) { t.ResultType(x); }); }
    const Unit *resultType() { return this->ringForm([&](ZdString &s) { get_ResultType(s); }); }
    void get_Status(ZdString &out) { fill(out, [](ClsTask &t, XString &x) { t.Status(x); }); }
    const Unit *status() { return this->ringForm([&](ZdString &s) { get_Status(s); }); }
    void get_UserText(ZdString &out) { fill(out, [](ClsTask &t, XString &x) { t.get_UserText(x); }); }
    const Unit *userText() { return this->ringForm([&](ZdString &s) { get_UserText(s); }); }
    void put_UserText(const Unit *text)
    {
        if (!task())
            return;
        XString x;
        this->readText(text, x);
        task()->put_UserText(x);
    }

    bool Cancel() { return cleared([](ClsTask &t) { return t.Cancel(); }); }
    bool ClearProgressInfo()
    {
        if (!task())
            return false;
        task()->ClearProgressInfoItems();
        task()->put_LastCallSucceeded(true);
        return true;
    }
    bool CopyResultBytes(ZdByteData &out)
    {
        DataBuffer *db = out.getImpl();
        return db && result([&](ClsTask &t) { return t.CopyResultBytes(*db); });
    }
    bool GetResultBool() { return cleared([](ClsTask &t) { return t.GetResultBool(); }); }
    bool GetResultBytes(ZdByteData &out)
    {
        DataBuffer *db = out.getImpl();
        return db && result([&](ClsTask &t) { return t.GetResultBytes(*db); });
    }
    int GetResultInt()
    {
        ClsTask *t = task();
        if (!t)
            return -1;
        t->put_LastCallSucceeded(false);
        return t->GetResultInt();
    }
    bool GetResultString(ZdString &out)
    {
        XString *x = out.getImplX();
        return x && result([&](ClsTask &t) { return t.GetResultString(*x); });
    }
    // Null when there is no string result.
    const Unit *getResultString() { return ringResult([&](ZdString &s) { return GetResultString(s); }); }
    const Unit *resultString() { return getResultString(); }
    bool GetProgressInfoName(int index, ZdString &out)
    {
        XString *x = out.getImplX();
        return x && result([&](ClsTask &t) { return t.GetProgressInfoName(index, *x); });
    }
    const Unit *progressInfoName(int index) { return ringResult([&](ZdString &s) { return GetProgressInfoName(index, s); }); }
    bool GetProgressInfoValue(int index, ZdString &out)
    {
        XString *x = out.getImplX();
        return x && result([&](ClsTask &t) { return t.GetProgressInfoValue(index, *x); });
    }
    const Unit *progressInfoValue(int index) { return ringResult([&](ZdString &s) { return GetProgressInfoValue(index, s); }); }
    bool RemoveProgressInfo(int index)
    {
        if (!task())
            return false;
        task()->RemoveProgressInfoItem(index);
        task()->put_LastCallSucceeded(true);
        return true;
    }
    bool Run() { return result([](ClsTask &t) { return t.Run(); }); }
    bool RunSynchronously() { return result([](ClsTask &t) { return t.RunSynchronously(); }); }
    bool SleepMs(int ms)
    {
        if (!task())
            return false;
        task()->SleepMillis(ms);
        task()->put_LastCallSucceeded(true);
        return true;
    }
    bool Wait(int maxWaitMs) { return result([&](ClsTask &t) { return t.Wait(maxWaitMs); }); }

private:
    ClsTask *task() const { return static_cast<ClsTask *>(this->checkedImpl()); }

    template <typename Get> void fill(ZdString &out, Get &&get)
    {
        ClsTask *t = task();
        if (t && out.getImplX())
            get(*t, *out.getImplX());
    }
    // The success flag cleared on entry and set from the result.
    template <typename Op> bool result(Op &&op)
    {
        ClsTask *t = task();
        if (!t)
            return false;
        t->put_LastCallSucceeded(false);
        const bool ok = op(*t);
        t->put_LastCallSucceeded(ok);
        return ok;
    }
    // The success flag cleared on entry and left false.
    template <typename Op> bool cleared(Op &&op)
    {
        ClsTask *t = task();
        if (!t)
            return false;
        t->put_LastCallSucceeded(false);
        return op(*t);
    }
    template <typename Get> const Unit *ringResult(Get &&get)
    {
        ZdString *slot = this->nextResultString();
        return slot && get(*slot) ? this->resultText(slot) : nullptr;
    }
};
