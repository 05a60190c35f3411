#include "core/tasks/ClsTask.h"

#include <new>

#include "core/objects/ClsBaseHolder.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/XString.h"
#include "core/tasks/ZdThreadPool.h"

namespace {

constexpr const char *kInvalidTask = "Invalid task object";
constexpr const char *kNotLoaded = "A task can only be run when it is in the loaded state.";
constexpr int32_t kDefaultWaitMs = 600000;

std::atomic<int64_t> g_liveTasks{0};

// Holds one reference for the length of a scope.
class RefHold {
public:
    explicit RefHold(RefCountedObject *obj) : m_obj(obj) { m_obj->addRef(); }
    ~RefHold() { m_obj->release(); }
    RefHold(const RefHold &) = delete;
    RefHold &operator=(const RefHold &) = delete;

private:
    RefCountedObject *m_obj;
};

void setInvalid(XString &out) { out.setFromUtf8(kInvalidTask); }

} // namespace

ClsTask::ClsTask()
{
    m_args.setOwnsItems(true);
    g_liveTasks.fetch_add(1);
}

ClsTask::~ClsTask()
{
    if (m_target)
        m_target->release();
    m_target = nullptr;
    m_args.removeAllObjects();
    int64_t live = g_liveTasks.load();
    while (live > 0 && !g_liveTasks.compare_exchange_weak(live, live - 1)) {
    }
}

ClsTask *ClsTask::createNew() { return new (std::nothrow) ClsTask(); }

int64_t ClsTask::liveTaskCount() { return g_liveTasks.load(); }

bool ClsTask::isUsable() const { return isValidObject() && isValidTask(); }

// --- Building ---

void ClsTask::setCallbackRouter(ProgressEvent *router) { m_progress.setForwardTarget(router); }

bool ClsTask::pushArg(_zdTaskArg *arg)
{
    if (arg && m_args.appendObject(arg))
        return true;
    delete arg;
    return false;
}

bool ClsTask::pushXStringArg(XString *text)
{
    if (!isUsable() || !text)
        return false;
    _zdTaskArg *arg = _zdTaskArg::createNew();
    if (!arg)
        return false;
    arg->setString(text);
    if (m_args.appendObject(arg))
        return true;
    arg->setString(nullptr); // the caller keeps its string when the push fails
    delete arg;
    return false;
}

namespace {

// A new string filled by fill, pushed as a type-5 argument; deleted again on any failure.
template <typename Fill> bool pushNewString(ClsTask &task, Fill fill)
{
    XString *s = XString::createNew();
    if (s && fill(*s) && task.pushXStringArg(s))
        return true;
    delete s;
    return false;
}

} // namespace

bool ClsTask::pushStringArg(const char *text, bool utf8)
{
    return pushNewString(*this, [&](XString &s) { return s.setFromUtf8OrAnsi(text, utf8); });
}

bool ClsTask::pushWideStringArg(const wchar_t *text)
{
    return pushNewString(*this, [&](XString &s) { return s.setFromUtf32Str(text); });
}

bool ClsTask::pushWideStringArg(const char16_t *text)
{
    return pushNewString(*this, [&](XString &s) { return s.setFromUtf16Str(text); });
}

bool ClsTask::pushObjectArg(ZandrelObject *obj)
{
    _zdTaskArg *arg = isUsable() ? _zdTaskArg::createNew() : nullptr;
    if (arg)
        arg->setObject(obj);
    return pushArg(arg);
}

bool ClsTask::pushInt32Arg(uint32_t value)
{
    _zdTaskArg *arg = isUsable() ? _zdTaskArg::createNew() : nullptr;
    if (arg)
        arg->setUint32(value);
    return pushArg(arg);
}

bool ClsTask::pushInt64Arg(int64_t value)
{
    _zdTaskArg *arg = isUsable() ? _zdTaskArg::createNew() : nullptr;
    if (arg)
        arg->setInt64(value);
    return pushArg(arg);
}

bool ClsTask::pushBoolArg(bool value)
{
    _zdTaskArg *arg = isUsable() ? _zdTaskArg::createNew() : nullptr;
    if (arg)
        arg->setBool(value);
    return pushArg(arg);
}

bool ClsTask::pushBytesArg(DataBuffer &bytes)
{
    DataBuffer *copy = isUsable() ? DataBuffer::createNew() : nullptr;
    _zdTaskArg *arg = copy ? _zdTaskArg::createNew() : nullptr;
    if (!arg || !copy->takeDb(bytes)) {
        delete copy;
        delete arg;
        return false;
    }
    arg->setBytes(copy);
    if (m_args.appendObject(arg))
        return true;
    bytes.takeDb(*copy); // a failed push leaves the caller's bytes where they were
    delete arg;
    return false;
}

bool ClsTask::pushBytesArgCopy(const DataBuffer &bytes)
{
    DataBuffer *copy = isUsable() ? DataBuffer::createNew() : nullptr;
    _zdTaskArg *arg = copy ? _zdTaskArg::createNew() : nullptr;
    if (!arg || !copy->appendDb(bytes)) {
        delete copy;
        delete arg;
        return false;
    }
    arg->setBytes(copy);
    return pushArg(arg);
}

bool ClsTask::pushClsArg(ClsBase *obj)
{
    _clsBaseHolder *holder = isUsable() && obj ? _clsBaseHolder::createNew() : nullptr;
    _zdTaskArg *arg = holder ? _zdTaskArg::createNew() : nullptr;
    if (!arg) {
        delete holder;
        return false;
    }
    holder->setClsRef(obj);
    arg->setCls(holder);
    return pushArg(arg);
}

void ClsTask::setTaskFunction(ClsBase *target, TaskFunction fn)
{
    if (!isUsable())
        return;
    if (target != m_target) {
        if (target)
            target->addRef();
        if (m_target)
            m_target->release();
        m_target = target;
    }
    m_function = fn;
    setStatus(m_target ? kLoaded : kEmpty);
}

// --- Reading arguments ---

_zdTaskArg *ClsTask::argAt(int32_t index, int32_t type)
{
    if (!isValidObject())
        return nullptr;
    auto *arg = static_cast<_zdTaskArg *>(m_args.elementAt(index));
    return arg && arg->type() == type ? arg : nullptr;
}

bool ClsTask::getStringArg(int32_t index, XString &out)
{
    out.clear();
    _zdTaskArg *arg = argAt(index, _zdTaskArg::kString);
    return arg && arg->string() && out.copyFromX(*arg->string());
}

ZandrelObject *ClsTask::getObjectArg(int32_t index)
{
    _zdTaskArg *arg = argAt(index, _zdTaskArg::kObject);
    return arg ? arg->object() : nullptr;
}

uint32_t ClsTask::getInt32Arg(int32_t index)
{
    _zdTaskArg *arg = argAt(index, _zdTaskArg::kUint32);
    return arg ? arg->uint32Value() : 0;
}

int64_t ClsTask::getInt64Arg(int32_t index)
{
    _zdTaskArg *arg = argAt(index, _zdTaskArg::kInt64);
    return arg ? arg->int64Value() : 0;
}

bool ClsTask::getBoolArg(int32_t index)
{
    _zdTaskArg *arg = argAt(index, _zdTaskArg::kBool);
    return arg && arg->boolValue();
}

bool ClsTask::getBytesArg(int32_t index, DataBuffer &out)
{
    out.clearData();
    _zdTaskArg *arg = argAt(index, _zdTaskArg::kBytes);
    return arg && arg->bytes() && out.appendDb(*arg->bytes());
}

ClsBase *ClsTask::getClsArg(int32_t index)
{
    _zdTaskArg *arg = argAt(index, _zdTaskArg::kCls);
    return arg ? arg->cls() : nullptr;
}

int32_t ClsTask::getArgType(int32_t index)
{
    auto *arg = isValidObject() ? static_cast<_zdTaskArg *>(m_args.elementAt(index)) : nullptr;
    return arg ? arg->type() : 0;
}

// --- Setting the result ---

void ClsTask::setResultBool(bool value)
{
    if (isValidObject())
        m_result.setBool(value);
}

void ClsTask::setResultInt(int32_t value)
{
    if (isValidObject())
        m_result.setInt(value);
}

void ClsTask::setResultUint32(uint32_t value)
{
    if (isValidObject())
        m_result.setUint32(value);
}

void ClsTask::setResultInt64(int64_t value)
{
    if (isValidObject())
        m_result.setInt64(value);
}

void ClsTask::setResultString(bool success, const XString &text)
{
    if (!isValidObject())
        return;
    XString *copy = success ? text.clone() : nullptr;
    m_result.setString(copy);
}

void ClsTask::setResultBytes(bool, DataBuffer &bytes)
{
    if (!isValidObject())
        return;
    DataBuffer *taken = DataBuffer::createNew();
    if (taken && !taken->takeDb(bytes)) {
        delete taken;
        taken = nullptr;
    }
    m_result.setBytes(taken);
}

void ClsTask::setResultObject(ClsBase *obj)
{
    if (!isValidObject())
        return;
    _clsBaseHolder *holder = obj ? _clsBaseHolder::createNew() : nullptr;
    if (holder) {
        holder->setClsRef(obj);
        if (obj->refCount() == 2)
            obj->release();
    }
    m_result.setCls(holder);
}

// --- Running ---

bool ClsTask::runTask(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "runTask");
    logStatus(log, "initialTaskStatus", statusCode());
    if (isCanceled()) {
        log.logError("This task has already been canceled.");
        return false;
    }
    if (statusCode() != kLoaded) {
        log.logError(kNotLoaded);
        log.logData("taskState", statusText(statusCode()));
        return false;
    }
    if (!_zdThreadPool::getThreadPool(log)) {
        log.logError("Failed to get thread pool.");
        return false;
    }
    return _zdThreadPool::queueTaskOnPool(this, log);
}

bool ClsTask::Run()
{
    if (!isUsable() || inCallback())
        return false;
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "Run");
    return runTask(log());
}

bool ClsTask::RunSynchronously()
{
    if (!isUsable() || inCallback())
        return false;
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "RunSynchronously");
    if (statusCode() != kLoaded) {
        log().logError(kNotLoaded);
        log().logData("taskState", statusText(statusCode()));
        return false;
    }
    return executeTask(log());
}

void ClsTask::captureTargetOutcome()
{
    m_methodSuccess.store(m_target->get_LastCallSucceeded(), std::memory_order_release);
    XString text;
    m_target->get_LastLogText(text);
    CritSecExitor lock(this);
    m_resultErrorText.copyFromX(text);
}

bool ClsTask::executeTask(LogBase &log)
{
    if (!isValidTask() || !m_target || !m_target->isValidObject())
        return false;
    RefHold holdTask(this);
    RefHold holdTarget(m_target);
    if (log.m_verboseLogging)
        log.logInfo("About to call task function...");
    m_methodSuccess.store(false);
    {
        // Checked and changed under the lock that Cancel takes, so a task
        // canceled while it was handed over never starts.
        CritSecExitor lock(this);
        if (isCanceled()) {
            log.logInfo("Task already canceled.");
            return true;
        }
        if (!m_function) {
            log.logError("Internal error -- missing caller object or async function.");
            return false;
        }
        setStatus(kRunning);
    }
    const bool result = m_function(m_target, this);
    // The outcome is complete before the final status is visible to Wait.
    captureTargetOutcome();
    setStatus(m_progress.abortFlag() ? kAborted : kCompleted);
    m_progress.taskFinished(this);
    return result;
}

void ClsTask::cancelByPool()
{
    CritSecExitor lock(this);
    setCanceled();
    setStatus(kCanceled);
}

bool ClsTask::Wait(int32_t maxWaitMs)
{
    if (!isUsable() || inCallback())
        return false;
    const uint32_t limit = maxWaitMs < 0 ? uint32_t(kDefaultWaitMs) : uint32_t(maxWaitMs);
    LogContextExitor ctx(*this, "Wait");
    logStatus(log(), "initialTaskStatus", statusCode());
    if (statusCode() == kEmpty || statusCode() == kLoaded)
        return false;
    uint32_t start = PsdkWin32::tickCount();
    while (statusCode() == kQueued || statusCode() == kRunning) {
        if (limit != 0) {
            const uint32_t now = PsdkWin32::tickCount();
            if (now < start)
                start = now;
            if (now - start >= limit)
                return false;
        }
        PsdkWin32::sleepMs(2);
    }
    logStatus(log(), "endingTaskStatus", statusCode());
    return true;
}

bool ClsTask::Cancel()
{
    if (!isUsable() || inCallback())
        return false;
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "Cancel");
    logStatus(log(), "currentTaskStatus", statusCode());
    switch (statusCode()) {
    case kQueued:
        setCanceled();
        m_progress.setAbortFlag(true);
        setStatus(kCanceled);
        return true;
    case kRunning:
        m_progress.setAbortFlag(true);
        return true;
    default:
        return false;
    }
}

void ClsTask::SleepMillis(int32_t ms)
{
    if (ms > 0)
        PsdkWin32::sleepMs(uint32_t(ms));
}

// --- Status and properties ---

void ClsTask::Status(XString &out)
{
    if (!isUsable()) {
        setInvalid(out);
        return;
    }
    LogContextExitor ctx(*this, "Status");
    copyStatusText(out);
}

int32_t ClsTask::get_StatusCode() const { return isUsable() ? statusCode() : kAborted; }

bool ClsTask::get_NotYetRun() const
{
    const int32_t s = get_StatusCode();
    return isUsable() && (s == kEmpty || s == kLoaded);
}

bool ClsTask::get_InProgress() const
{
    const int32_t s = get_StatusCode();
    return isUsable() && (s == kQueued || s == kRunning);
}

bool ClsTask::get_HasEnded() const { return get_StatusCode() >= kCanceled; }

int32_t ClsTask::get_TaskNumber() const { return isUsable() ? taskId() : 0; }

bool ClsTask::get_MethodSuccess() const { return isUsable() && m_methodSuccess.load(std::memory_order_acquire); }

int32_t ClsTask::get_LastPercentDone() const { return isUsable() ? m_progress.lastPercent() : 0; }

void ClsTask::get_UserText(XString &out)
{
    if (!isUsable()) {
        setInvalid(out);
        return;
    }
    CritSecExitor lock(this);
    out.copyFromX(m_userText);
}

void ClsTask::put_UserText(const XString &text)
{
    if (!isUsable())
        return;
    CritSecExitor lock(this);
    m_userText.copyFromX(text);
}

// --- Results ---

void ClsTask::ResultType(XString &out)
{
    if (!isUsable()) {
        setInvalid(out);
        return;
    }
    LogContextExitor ctx(*this, "ResultType");
    CritSecExitor lock(this);
    out.setFromUtf8(m_result.typeName());
}

bool ClsTask::GetResultBool()
{
    if (!isUsable())
        return false;
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "GetResultBool");
    return m_result.type() == _zdTaskArg::kBool && m_result.boolValue();
}

int32_t ClsTask::GetResultInt()
{
    if (!isUsable())
        return 0;
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "GetResultInt");
    return m_result.type() == _zdTaskArg::kObject ? m_result.intValue() : 0;
}

bool ClsTask::GetResultString(XString &out)
{
    if (!isUsable()) {
        setInvalid(out);
        return true;
    }
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "GetResultString");
    out.clear();
    const XString *text = m_result.string();
    return text && out.copyFromX(*text);
}

ClsBase *ClsTask::GetResultObject(int32_t classId)
{
    if (!isUsable())
        return nullptr;
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "GetResultObject");
    ClsBase *obj = m_result.cls();
    return obj && obj->classId() == classId ? obj : nullptr;
}

bool ClsTask::GetResultBytes(DataBuffer &out)
{
    if (!isUsable())
        return false;
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "GetResultBytes");
    out.clearData();
    DataBuffer *bytes = m_result.bytes();
    return bytes && out.takeDb(*bytes);
}

bool ClsTask::CopyResultBytes(DataBuffer &out)
{
    if (!isUsable())
        return false;
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "CopyResultBytes");
    out.clearData();
    const DataBuffer *bytes = m_result.bytes();
    return bytes && out.appendDb(*bytes);
}

void ClsTask::ResultErrorText(XString &out)
{
    if (!isUsable()) {
        setInvalid(out);
        return;
    }
    LogContextExitor ctx(*this, "ResultErrorText");
    CritSecExitor lock(this);
    out.copyFromX(m_resultErrorText);
}

// --- Progress information ---

bool ClsTask::get_RecordProgressInfo() const { return isUsable() && m_progress.keepInformation(); }

void ClsTask::put_RecordProgressInfo(bool record)
{
    if (isUsable())
        m_progress.setKeepInformation(record);
}

int32_t ClsTask::get_ProgressInfoCount() { return isUsable() ? m_progress.itemCount() : 0; }

bool ClsTask::GetProgressInfoName(int32_t index, XString &out)
{
    if (!isUsable()) {
        setInvalid(out);
        return false;
    }
    return m_progress.itemName(index, out);
}

bool ClsTask::GetProgressInfoValue(int32_t index, XString &out)
{
    if (!isUsable()) {
        setInvalid(out);
        return false;
    }
    return m_progress.itemValue(index, out);
}

bool ClsTask::RemoveProgressInfoItem(int32_t index) { return isUsable() && m_progress.removeItem(index); }

void ClsTask::ClearProgressInfoItems()
{
    if (isUsable())
        m_progress.clearItems();
}
