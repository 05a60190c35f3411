#include "api/ZdTaskWrapper.h"

#include "api/ZdMultiByteBase.h"
#include "api/ZdUtf16Base.h"
#include "api/ZdWideCharBase.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "core/tasks/ClsTask.h"

template <typename Frame>
_zdTaskWrapper<Frame>::_zdTaskWrapper() { this->m_core.attach(ClsTask::createNew()); }

template <typename Frame>
void _zdTaskWrapper<Frame>::attachTask(ClsTask *task) { this->m_core.attach(task); }

template <typename Frame>
void _zdTaskWrapper<Frame>::attachImpl(ClsTask *task) { attachTask(task); }

template <typename Frame>
void _zdTaskWrapper<Frame>::resetContent()
{
    if (ClsBase *impl = this->m_core.impl())
        impl->resetContent();
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::get_Finished()
{
    ClsTask *t = task();
    return !t || t->get_HasEnded();
}

template <typename Frame>
int _zdTaskWrapper<Frame>::get_HeartbeatIntervalMs() { return task() ? task()->get_HeartbeatIntervalMs() : 0; }

template <typename Frame>
void _zdTaskWrapper<Frame>::put_HeartbeatIntervalMs(int ms)
{
    if (task())
        task()->put_HeartbeatIntervalMs(ms);
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::get_NotStarted() { return task() && task()->get_NotYetRun(); }

template <typename Frame>
bool _zdTaskWrapper<Frame>::get_KeepProgressInfo() { return task() && task()->get_RecordProgressInfo(); }

template <typename Frame>
void _zdTaskWrapper<Frame>::put_KeepProgressInfo(bool keep)
{
    if (task())
        task()->put_RecordProgressInfo(keep);
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::get_Active() { return task() && task()->get_InProgress(); }

template <typename Frame>
int _zdTaskWrapper<Frame>::get_PercentDone() { return task() ? task()->get_LastPercentDone() : 0; }

template <typename Frame>
int _zdTaskWrapper<Frame>::get_ProgressInfoCount() { return task() ? task()->get_ProgressInfoCount() : 0; }

template <typename Frame>
int _zdTaskWrapper<Frame>::get_StatusCode() { return task() ? task()->get_StatusCode() : ClsTask::kAborted; }

template <typename Frame>
int _zdTaskWrapper<Frame>::get_TaskId() { return task() ? task()->get_TaskNumber() : 0; }

template <typename Frame>
bool _zdTaskWrapper<Frame>::get_CallSucceeded() { return task() && task()->get_MethodSuccess(); }

template <typename Frame>
void _zdTaskWrapper<Frame>::get_ResultErrorText(ZdString &out) { fill(out, [](ClsTask &t, XString &x) { t.ResultErrorText(x); }); }

template <typename Frame>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::resultErrorText() { return this->ringForm([&](ZdString &s) { get_ResultErrorText(s); }); }

template <typename Frame>
void _zdTaskWrapper<Frame>::get_ResultType(ZdString &out) { fill(out, [](ClsTask &t, XString &x) { t.ResultType(x); }); }

template <typename Frame>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::resultType() { return this->ringForm([&](ZdString &s) { get_ResultType(s); }); }

template <typename Frame>
void _zdTaskWrapper<Frame>::get_Status(ZdString &out) { fill(out, [](ClsTask &t, XString &x) { t.Status(x); }); }

template <typename Frame>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::status() { return this->ringForm([&](ZdString &s) { get_Status(s); }); }

template <typename Frame>
void _zdTaskWrapper<Frame>::get_UserText(ZdString &out) { fill(out, [](ClsTask &t, XString &x) { t.get_UserText(x); }); }

template <typename Frame>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::userText() { return this->ringForm([&](ZdString &s) { get_UserText(s); }); }

template <typename Frame>
void _zdTaskWrapper<Frame>::put_UserText(const Unit *text)
{
    if (!task())
        return;
    XString x;
    this->readText(text, x);
    task()->put_UserText(x);
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::Cancel() { return cleared([](ClsTask &t) { return t.Cancel(); }); }

template <typename Frame>
bool _zdTaskWrapper<Frame>::ClearProgressInfo()
{
    if (!task())
        return false;
    task()->ClearProgressInfoItems();
    task()->put_LastCallSucceeded(true);
    return true;
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::CopyResultBytes(ZdByteData &out)
{
    DataBuffer *db = out.getImpl();
    return db && result([&](ClsTask &t) { return t.CopyResultBytes(*db); });
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::GetResultBool() { return cleared([](ClsTask &t) { return t.GetResultBool(); }); }

template <typename Frame>
bool _zdTaskWrapper<Frame>::GetResultBytes(ZdByteData &out)
{
    DataBuffer *db = out.getImpl();
    return db && result([&](ClsTask &t) { return t.GetResultBytes(*db); });
}

template <typename Frame>
int _zdTaskWrapper<Frame>::GetResultInt()
{
    ClsTask *t = task();
    if (!t)
        return -1;
    t->put_LastCallSucceeded(false);
    return t->GetResultInt();
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::GetResultString(ZdString &out)
{
    XString *x = out.getImplX();
    return x && result([&](ClsTask &t) { return t.GetResultString(*x); });
}

template <typename Frame>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::getResultString() { return ringResult([&](ZdString &s) { return GetResultString(s); }); }

template <typename Frame>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::resultString() { return getResultString(); }

template <typename Frame>
bool _zdTaskWrapper<Frame>::GetProgressInfoName(int index, ZdString &out)
{
    XString *x = out.getImplX();
    return x && result([&](ClsTask &t) { return t.GetProgressInfoName(index, *x); });
}

template <typename Frame>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::progressInfoName(int index) { return ringResult([&](ZdString &s) { return GetProgressInfoName(index, s); }); }

template <typename Frame>
bool _zdTaskWrapper<Frame>::GetProgressInfoValue(int index, ZdString &out)
{
    XString *x = out.getImplX();
    return x && result([&](ClsTask &t) { return t.GetProgressInfoValue(index, *x); });
}

template <typename Frame>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::progressInfoValue(int index) { return ringResult([&](ZdString &s) { return GetProgressInfoValue(index, s); }); }

template <typename Frame>
bool _zdTaskWrapper<Frame>::RemoveProgressInfo(int index)
{
    if (!task())
        return false;
    task()->RemoveProgressInfoItem(index);
    task()->put_LastCallSucceeded(true);
    return true;
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::Run() { return result([](ClsTask &t) { return t.Run(); }); }

template <typename Frame>
bool _zdTaskWrapper<Frame>::RunSynchronously() { return result([](ClsTask &t) { return t.RunSynchronously(); }); }

template <typename Frame>
bool _zdTaskWrapper<Frame>::SleepMs(int ms)
{
    if (!task())
        return false;
    task()->SleepMillis(ms);
    task()->put_LastCallSucceeded(true);
    return true;
}

template <typename Frame>
bool _zdTaskWrapper<Frame>::Wait(int maxWaitMs) { return result([&](ClsTask &t) { return t.Wait(maxWaitMs); }); }

template <typename Frame>
ClsTask *_zdTaskWrapper<Frame>::task() const { return static_cast<ClsTask *>(this->checkedImpl()); }

template <typename Frame>
template <typename Get>
void _zdTaskWrapper<Frame>::fill(ZdString &out, Get &&get)
{
    ClsTask *t = task();
    if (t && out.getImplX())
        get(*t, *out.getImplX());
}

template <typename Frame>
template <typename Op>
bool _zdTaskWrapper<Frame>::result(Op &&op)
{
    ClsTask *t = task();
    if (!t)
        return false;
    t->put_LastCallSucceeded(false);
    const bool ok = op(*t);
    t->put_LastCallSucceeded(ok);
    return ok;
}

template <typename Frame>
template <typename Op>
bool _zdTaskWrapper<Frame>::cleared(Op &&op)
{
    ClsTask *t = task();
    if (!t)
        return false;
    t->put_LastCallSucceeded(false);
    return op(*t);
}

template <typename Frame>
template <typename Get>
const typename _zdTaskWrapper<Frame>::Unit *_zdTaskWrapper<Frame>::ringResult(Get &&get)
{
    ZdString *slot = this->nextResultString();
    return slot && get(*slot) ? this->resultText(slot) : nullptr;
}

template class _zdTaskWrapper<ZdMultiByteBase>;
template class _zdTaskWrapper<ZdUtf16Base>;
template class _zdTaskWrapper<ZdWideCharBase>;
