#include "api/PevCallbackRouter.h"

#include <new>

#include "api/ZdBaseProgress.h"
#include "api/ZdTask.h"
#include "core/tasks/ClsTask.h"
#include "core/strings/XString.h"
#include "core/objects/ZdWeakPtr.h"

namespace {

// The text a C record receives: UTF-8 as it stands, or as a wide string for kind 9.
class RecordText {
public:
    RecordText(const char *utf8, bool wide) : m_utf8(utf8), m_wide(wide)
    {
        if (m_wide)
            m_text.setFromUtf8(utf8 ? utf8 : "");
    }
    const void *get() { return m_wide ? static_cast<const void *>(m_text.getWideStr()) : m_utf8; }

private:
    const char *m_utf8;
    bool m_wide;
    XString m_text;
};

} // namespace

PevCallbackRouter::PevCallbackRouter(_zdWeakPtr *weak, int32_t kind) : m_kind(kind), m_weak(weak)
{
    if (m_weak)
        m_weak->addRef();
}

PevCallbackRouter::~PevCallbackRouter()
{
    if (m_weak)
        m_weak->release();
    m_weak = nullptr;
    m_kind = kNone;
}

PevCallbackRouter *PevCallbackRouter::createNew(_zdWeakPtr *weak, int32_t kind)
{
    return new (std::nothrow) PevCallbackRouter(weak, kind);
}

template <typename Fn> void PevCallbackRouter::withTarget(Fn &&fn)
{
    if (!m_weak)
        return;
    void *target = m_weak->lockTarget();
    if (!target)
        return;
    try {
        fn(target);
    } catch (...) {
    }
    m_weak->unlockTarget();
}

template <typename Fn> void PevCallbackRouter::withNarrow(Fn &&fn)
{
    if (isNarrow())
        withTarget([&](void *t) { fn(*static_cast<ZdBaseProgress *>(t)); });
}

template <typename Fn> void PevCallbackRouter::withHttp(Fn &&fn)
{
    if (m_kind == kHttpProgress)
        withTarget([&](void *t) { fn(*static_cast<ZdHttpProgress *>(static_cast<ZdBaseProgress *>(t))); });
}

template <typename Fn> void PevCallbackRouter::withFunctions(Fn &&fn)
{
    if (isFunctions())
        withTarget([&](void *t) { fn(*static_cast<ZdProgressFunctions *>(t)); });
}

void PevCallbackRouter::pollAbort(bool *abort)
{
    clearAbortOut(abort);
    withNarrow([&](ZdBaseProgress &p) { p.pollAbortOut(abort); });
    withFunctions([&](ZdProgressFunctions &f) {
        if (f.abortCheck && abort)
            *abort = f.abortCheck() != 0;
    });
}

void PevCallbackRouter::PercentDone(int32_t percent, bool *abort)
{
    clearAbortOut(abort);
    withNarrow([&](ZdBaseProgress &p) { p.percentDoneOut(percent, abort); });
    withFunctions([&](ZdProgressFunctions &f) {
        if (f.percentDone && abort)
            *abort = f.percentDone(percent) != 0;
    });
}

void PevCallbackRouter::reportInfo(const char *name, const char *value)
{
    withNarrow([&](ZdBaseProgress &p) { p.reportInfo(name, value); });
    withFunctions([&](ZdProgressFunctions &f) {
        if (!f.progressInfo)
            return;
        RecordText n(name, m_kind == kFunctionsWide), v(value, m_kind == kFunctionsWide);
        f.progressInfo(n.get(), v.get());
    });
}

// The application gets a temporary wrapper of the finished task; while its
// callback runs, the task refuses to be run, waited for or canceled.
void PevCallbackRouter::taskFinished(ClsTask *task)
{
    if (!task || !(isNarrow() || isFunctions()))
        return;
    withTarget([&](void *target) {
        ZdTask wrapper;
        task->addRef();
        wrapper.attachTask(task);
        task->setInCallback(true);
        if (isNarrow())
            static_cast<ZdBaseProgress *>(target)->taskFinished(wrapper);
        else if (auto *f = static_cast<ZdProgressFunctions *>(target); f->taskFinished)
            f->taskFinished(&wrapper);
        task->setInCallback(false);
    });
}

void PevCallbackRouter::reportText(const char *text)
{
    withNarrow([&](ZdBaseProgress &p) { p.reportText(text); });
    withFunctions([&](ZdProgressFunctions &f) {
        if (!f.reportText)
            return;
        RecordText t(text, m_kind == kFunctionsWide);
        f.reportText(t.get());
    });
}

void PevCallbackRouter::reportData(const unsigned char *bytes, uint32_t n)
{
    withNarrow([&](ZdBaseProgress &p) { p.reportData(bytes, n); });
    withFunctions([&](ZdProgressFunctions &f) {
        if (f.reportData)
            f.reportData(bytes, n);
    });
}

void PevCallbackRouter::reportSendBytes(int64_t count, uint32_t bytesPerSec)
{
    withHttp([&](ZdHttpProgress &p) { p.reportSendBytes(count, bytesPerSec); });
}

void PevCallbackRouter::reportRecvBytes(int64_t count, uint32_t bytesPerSec)
{
    withHttp([&](ZdHttpProgress &p) { p.reportRecvBytes(count, bytesPerSec); });
}

void PevCallbackRouter::chunkedResponse()
{
    withHttp([](ZdHttpProgress &p) { p.chunkedResponse(); });
}

void PevCallbackRouter::beginReceive()
{
    withHttp([](ZdHttpProgress &p) { p.beginReceive(); });
}

void PevCallbackRouter::endReceive(bool success)
{
    withHttp([&](ZdHttpProgress &p) { p.endReceive(success); });
}

void PevCallbackRouter::beginSend()
{
    withHttp([](ZdHttpProgress &p) { p.beginSend(); });
}

void PevCallbackRouter::endSend(bool success)
{
    withHttp([&](ZdHttpProgress &p) { p.endSend(success); });
}

void PevCallbackRouter::redirect(const char *fromUrl, const char *toUrl, bool *abort)
{
    if (m_weak)
        clearAbortOut(abort);
    withHttp([&](ZdHttpProgress &p) { p.redirect(fromUrl, toUrl, abort); });
}
