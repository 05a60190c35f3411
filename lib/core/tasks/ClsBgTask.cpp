#include "core/tasks/ClsBgTask.h"

#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"

_clsBgTask::_clsBgTask() { m_args.setOwnsItems(true); }

_clsBgTask::~_clsBgTask() { clearArgs(); }

void _clsBgTask::appendOrDelete(ZandrelObject *obj)
{
    if (obj && !m_args.appendObject(obj))
        delete obj;
}

void _clsBgTask::pushStringArg(const XString &text) { appendOrDelete(text.clone()); }

void _clsBgTask::pushBytesArg(const DataBuffer &bytes)
{
    DataBuffer *copy = DataBuffer::createNew();
    if (copy && !copy->appendDb(bytes)) {
        delete copy;
        return;
    }
    appendOrDelete(copy);
}

void _clsBgTask::pushObjectArg(RefCountedObject *obj)
{
    RefCountedObjectOwner *owner = RefCountedObjectOwner::createNew(obj);
    if (owner && !m_args.appendObject(owner)) {
        obj->addRef(); // the caller keeps its reference when the push fails
        delete owner;
    }
}

void _clsBgTask::pushIntArg(int32_t value) { appendOrDelete(ZandrelInt::createNew(value)); }

void _clsBgTask::pushBoolArg(bool value) { pushIntArg(value ? -1 : 0); }

int32_t _clsBgTask::argValueAt(int32_t index) const
{
    const auto *box = dynamic_cast<const ZandrelInt *>(argAt(index));
    return box ? box->getValue() : 0;
}

RefCountedObject *_clsBgTask::argRefAt(int32_t index) const
{
    const auto *owner = dynamic_cast<const RefCountedObjectOwner *>(argAt(index));
    RefCountedObject *obj = owner ? owner->get() : nullptr;
    if (obj)
        obj->addRef();
    return obj;
}

bool _clsBgTask::checkNotRunning(LogBase &log)
{
    if (!m_busy.load())
        return true;
    log.logError("Cannot do this while background HTTP task on this object instance is running.");
    log.leaveContext();
    return false;
}

void _clsBgTask::beginCall(int32_t methodId)
{
    m_busy.store(true);
    m_finished.store(false);
    m_success.store(false);
    m_events.setLastPercent(0);
    clearArgs();
    m_methodId = methodId;
}

void _clsBgTask::endCall(bool success)
{
    m_success.store(success);
    m_finished.store(true);
    m_busy.store(false);
}

void _clsBgTask::getBackgroundResultBytes(DataBuffer &out)
{
    out.clearData();
    out.appendDb(m_resultBytes);
}

void _clsBgTask::getBackgroundLogText(XString &out)
{
    StringBuffer text;
    m_log.getText(text);
    out.setFromSbUtf8(text);
}

bool _clsBgTask::backgroundEventText(int32_t index, XString &out,
                                     void (EventHistorian::*part)(int32_t, StringBuffer &))
{
    StringBuffer text;
    (m_events.*part)(index, text);
    out.setFromSbUtf8(text);
    return true;
}

bool _clsBgTask::backgroundEventName(int32_t index, XString &out)
{
    return backgroundEventText(index, out, &EventHistorian::getName);
}

bool _clsBgTask::backgroundEventValue(int32_t index, XString &out)
{
    return backgroundEventText(index, out, &EventHistorian::getValue);
}
