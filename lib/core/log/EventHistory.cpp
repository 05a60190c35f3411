/*
 * Keeps name/value pairs in the order they were added, in an array that owns them. Adding,
 * counting, reading and clearing run under the object's own lock, and readers get the text
 * appended to their own buffer.
 */
#include "core/log/EventHistory.h"

#include "core/strings/StringBuffer.h"
#include "core/strings/StringPair.h"

EventHistory::EventHistory() { m_items.setOwnsItems(true); }

EventHistory::~EventHistory() { clear(); }

void EventHistory::add(const char *name, const char *value)
{
    StringPair *pair = StringPair::createNewObject(name, value);
    if (!pair)
        return;
    CritSecExitor lock(this);
    // Ownership passes to the array only when the append succeeds; after a failure the pair must
    // be deleted here.
    if (!m_items.appendObject(pair))
        delete pair;
}

int32_t EventHistory::count()
{
    CritSecExitor lock(this);
    return m_items.getSize();
}

void EventHistory::copyText(int32_t index, bool name, StringBuffer &out)
{
    out.clear();
    CritSecExitor lock(this);
    if (const auto *pair = static_cast<const StringPair *>(m_items.elementAt(index)))
        out.append(name ? pair->getKey() : pair->getValue());
}

void EventHistory::getName(int32_t index, StringBuffer &out) { copyText(index, true, out); }

void EventHistory::getValue(int32_t index, StringBuffer &out) { copyText(index, false, out); }

void EventHistory::clear()
{
    CritSecExitor lock(this);
    m_items.removeAllObjects();
}
