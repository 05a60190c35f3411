/*
 * Builds, links and deletes the entries of the log tree. The factories return loose entries;
 * addChild hands one to a parent, which then owns it and deletes it along with itself. An
 * ownership mark records that state and must be cleared before an entry is deleted. A second mark,
 * zeroed on destruction, lets the methods that change the tree report and refuse a dead entry.
 */
#include "core/log/LogEntry2.h"

#include <new>

#include "core/containers/ExtPtrArray.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"

namespace {

StringBuffer *newSb(const char *text)
{
    return StringBuffer::createWithString(text ? text : "");
}

} // namespace

LogEntry2::~LogEntry2()
{
    if (m_ownership == 's')
        Psdk::corruptObjectHook(0);
    if (m_children) {
        for (int32_t i = 0; i < m_children->getSize(); ++i) {
            auto *child = static_cast<LogEntry2 *>(m_children->elementAt(i));
            if (!child || !child->isLive())
                continue;
            if (!child->isStored())
                Psdk::corruptObjectHook(0);
            // The mark is cleared first, or the child's own destructor would report it as still
            // stored.
            child->markUnstored();
            ZandrelObject::deleteObject(child);
        }
        ZandrelObject::deleteObject(m_children);
    }
    ZandrelObject::deleteObject(m_name);
    ZandrelObject::deleteObject(m_text);
    m_marker = 0;
}

LogEntry2 *LogEntry2::createContext(const char *name, bool timed)
{
    auto *e = new (std::nothrow) LogEntry2();
    if (!e)
        return nullptr;
    e->m_kind = Context;
    e->m_name = newSb(name);
    if (timed) {
        e->m_ms = PsdkWin32::tickCount();
        e->m_timing = true;
    }
    return e;
}

LogEntry2 *LogEntry2::createText(Kind kind, const char *text)
{
    auto *e = new (std::nothrow) LogEntry2();
    if (!e)
        return nullptr;
    e->m_kind = kind;
    e->m_text = newSb(text);
    return e;
}

LogEntry2 *LogEntry2::createData(const char *tag, const char *value)
{
    auto *e = new (std::nothrow) LogEntry2();
    if (!e)
        return nullptr;
    e->m_kind = Data;
    e->m_name = newSb(tag);
    e->m_text = newSb(value);
    return e;
}

bool LogEntry2::isLive() const
{
    return hasValidObjectTag() && m_marker == 'i';
}

bool LogEntry2::checkLive() const
{
    if (isLive())
        return true;
    Psdk::corruptObjectHook(0);
    return false;
}

// The factories do not check that their strings were made, so an entry may lack one. The renderers
// ask here first and leave such an entry out.
bool LogEntry2::hasStrings() const
{
    switch (m_kind) {
    case Context:
        return m_name != nullptr;
    case Data:
        return m_name && m_text;
    default:
        return m_text != nullptr;
    }
}

int32_t LogEntry2::numChildren() const
{
    return m_children ? m_children->getSize() : 0;
}

// addChild does not test the limit itself, so callers ask here first: 9,999 children leave room
// for one more, 10,000 do not.
bool LogEntry2::canTakeChild() const
{
    return checkLive() && numChildren() < kMaxChildren;
}

bool LogEntry2::addChild(LogEntry2 *child)
{
    // Refusing a stored child keeps each entry with a single owner. After false the caller still
    // owns the child.
    if (!checkLive() || !child || !child->checkLive() || child->isStored())
        return false;
    if (!m_children) {
        m_children = ExtPtrArray::createNew();
        if (!m_children)
            return false;
    }
    if (!m_children->appendObject(child))
        return false;
    child->markStored();
    return true;
}

LogEntry2 *LogEntry2::lastChild() const
{
    if (!checkLive() || !m_children)
        return nullptr;
    return static_cast<LogEntry2 *>(m_children->lastElement());
}

void LogEntry2::deleteLastChild()
{
    if (!checkLive() || !m_children)
        return;
    auto *child = static_cast<LogEntry2 *>(m_children->pop());
    if (!child)
        return;
    child->markUnstored();
    ZandrelObject::deleteObject(child);
}

uint32_t LogEntry2::stopTimer(bool timed)
{
    if (!checkLive())
        return 0;
    const bool wasTiming = m_timing;
    m_timing = false;
    if (!timed || !wasTiming) {
        // A context closed without timing shows no duration.
        m_ms = 0;
        return 0;
    }
    const uint32_t now = PsdkWin32::tickCount();
    // A start at tick 1000 closed at 1250 stores 250 over the start tick. If the tick count
    // wrapped in between, the result is 0. A second call finds timing off and resets the duration
    // to 0.
    m_ms = now > m_ms ? now - m_ms : 0;
    return m_ms;
}
