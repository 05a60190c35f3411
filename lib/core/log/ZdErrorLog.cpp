#include "core/log/ZdErrorLog.h"

#include <new>

#include "core/log/LogEntry2.h"
#include "core/platform/Psdk.h"

_zdErrorLog::_zdErrorLog()
{
    pushRoot("ZandrelLog");
}

_zdErrorLog::~_zdErrorLog()
{
    deleteRoot();
}

_zdErrorLog *_zdErrorLog::createNew()
{
    auto *log = new (std::nothrow) _zdErrorLog();
    if (log && !log->root()) {
        delete log;
        return nullptr;
    }
    return log;
}

LogEntry2 *_zdErrorLog::root() const
{
    return static_cast<LogEntry2 *>(m_stack.elementAt(0));
}

LogEntry2 *_zdErrorLog::current() const
{
    return static_cast<LogEntry2 *>(m_stack.lastElement());
}

void _zdErrorLog::pushRoot(const char *name)
{
    LogEntry2 *r = LogEntry2::createContext(name, false);
    if (!r)
        return;
    if (!m_stack.appendObject(r)) {
        ZandrelObject::deleteObject(r);
        return;
    }
    r->markStored();
}

void _zdErrorLog::deleteRoot()
{
    LogEntry2 *r = root();
    m_stack.removeAllNoDelete();
    if (!r)
        return;
    r->markUnstored();
    ZandrelObject::deleteObject(r);
}

void _zdErrorLog::reset(const char *name)
{
    deleteRoot();
    pushRoot(name);
}

void _zdErrorLog::addToCurrent(LogEntry2 *entry)
{
    LogEntry2 *cur = current();
    if (!entry)
        return;
    if (!cur || !cur->addChild(entry))
        ZandrelObject::deleteObject(entry);
}

void _zdErrorLog::enterContext(const char *name, bool timed)
{
    LogEntry2 *cur = current();
    if (!cur || !cur->canTakeChild())
        return;
    LogEntry2 *ctx = LogEntry2::createContext(name, timed);
    if (!ctx)
        return;
    if (!cur->addChild(ctx)) {
        ZandrelObject::deleteObject(ctx);
        return;
    }
    // The parent keeps the context if the stack cannot take it.
    m_stack.appendObject(ctx);
}

uint32_t _zdErrorLog::leaveContext(bool timed)
{
    uint32_t ms = 0;
    if (m_stack.getSize() >= 2) {
        auto *closed = static_cast<LogEntry2 *>(m_stack.pop());
        if (closed)
            ms = closed->stopTimer(timed);
    }
    // An empty context disappears, except one directly under the root.
    if (m_stack.getSize() > 1) {
        LogEntry2 *cur = current();
        LogEntry2 *last = cur ? cur->lastChild() : nullptr;
        if (last && last->isContext() && last->numChildren() == 0)
            cur->deleteLastChild();
    }
    return ms;
}

void _zdErrorLog::addError(const char *text)
{
    LogEntry2 *cur = current();
    if (cur && cur->canTakeChild())
        addToCurrent(LogEntry2::createText(LogEntry2::Error, text));
}

void _zdErrorLog::addInfo(const char *text)
{
    LogEntry2 *cur = current();
    if (cur && cur->canTakeChild())
        addToCurrent(LogEntry2::createText(LogEntry2::Info, text));
}

void _zdErrorLog::addRawText(const char *text)
{
    LogEntry2 *cur = current();
    if (cur && cur->canTakeChild())
        addToCurrent(LogEntry2::createText(LogEntry2::RawXml, text));
}

void _zdErrorLog::addData(const char *tag, const char *value)
{
    LogEntry2 *cur = current();
    if (cur && cur->canTakeChild())
        addToCurrent(LogEntry2::createData(tag, value));
}

void _zdErrorLog::renderXml(StringBuffer &out) const
{
    if (LogEntry2 *r = root())
        r->renderXml(out, 0);
}

void _zdErrorLog::renderHtml(StringBuffer &out) const
{
    if (LogEntry2 *r = root())
        r->renderHtml(out);
}

void _zdErrorLog::renderText(StringBuffer &out) const
{
    if (LogEntry2 *r = root())
        r->renderText(out, 0);
}

void _zdErrorLog::checkStack() const
{
    for (int32_t i = 0; i < m_stack.getSize(); ++i) {
        auto *e = static_cast<LogEntry2 *>(m_stack.elementAt(i));
        if (!e || !e->isLive() || !e->isStored())
            Psdk::corruptObjectHook(0);
    }
}
