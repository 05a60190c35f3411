#include "core/progress/AsyncProgressEvent.h"

#include "core/tasks/ClsTask.h"
#include "core/strings/XString.h"
#include "core/strings/StringPair.h"

AsyncProgressEvent::AsyncProgressEvent()
{
    m_asyncSink = true;
    m_items.setOwnsItems(true);
}

AsyncProgressEvent::~AsyncProgressEvent()
{
    CritSecExitor lock(this);
    ZandrelObject::deleteObject(m_target);
    m_target = nullptr;
    m_items.removeAllObjects();
}

bool AsyncProgressEvent::setForwardTarget(ProgressEvent *target)
{
    if (target != m_target) {
        ZandrelObject::deleteObject(m_target);
        m_target = target;
    }
    return true;
}

void AsyncProgressEvent::PercentDone(int32_t percent, bool *abort)
{
    m_lastPercent.store(percent, std::memory_order_release);
    bool stop = abortFlag();
    fire(m_target, [&](ProgressEvent &t) {
        bool answer = false;
        t.PercentDone(percent, &answer);
        stop = stop || answer;
    });
    if (abort)
        *abort = stop;
}

void AsyncProgressEvent::pollAbort(bool *abort)
{
    bool stop = abortFlag();
    fire(m_target, [&](ProgressEvent &t) {
        bool answer = false;
        t.pollAbort(&answer);
        stop = stop || answer;
    });
    if (abort)
        *abort = stop;
}

void AsyncProgressEvent::reportInfo(const char *name, const char *value)
{
    if (keepInformation()) {
        StringPair *pair = StringPair::createNewObject(name, value);
        CritSecExitor lock(this);
        if (pair && !m_items.appendObject(pair))
            delete pair;
    }
    fire(m_target, [&](ProgressEvent &t) { t.reportInfo(name, value); });
}

void AsyncProgressEvent::taskFinished(ClsTask *task)
{
    if (!task || !task->isValidObject())
        return;
    fire(m_target, [&](ProgressEvent &t) { t.taskFinished(task); });
}

void AsyncProgressEvent::reportText(const char *text)
{
    fire(m_target, [&](ProgressEvent &t) { t.reportText(text); });
}

void AsyncProgressEvent::reportData(const unsigned char *bytes, uint32_t n)
{
    fire(m_target, [&](ProgressEvent &t) { t.reportData(bytes, n); });
}

int32_t AsyncProgressEvent::itemCount()
{
    CritSecExitor lock(this);
    return m_items.getSize();
}

bool AsyncProgressEvent::copyItemText(int32_t index, bool name, XString &out)
{
    out.clear();
    CritSecExitor lock(this);
    const auto *pair = static_cast<const StringPair *>(m_items.elementAt(index));
    return pair && out.setFromUtf8(name ? pair->getKey() : pair->getValue());
}

bool AsyncProgressEvent::itemName(int32_t index, XString &out) { return copyItemText(index, true, out); }

bool AsyncProgressEvent::itemValue(int32_t index, XString &out) { return copyItemText(index, false, out); }

bool AsyncProgressEvent::removeItem(int32_t index)
{
    CritSecExitor lock(this);
    ZandrelObject::deleteObject(m_items.removeAt(index));
    return true;
}

void AsyncProgressEvent::clearItems()
{
    CritSecExitor lock(this);
    m_items.removeAllObjects();
}
