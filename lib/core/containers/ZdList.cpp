#include "core/containers/ZdList.h"

#include <cstring>
#include <new>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"

void reportBadListTag() { Psdk::corruptObjectHook2(0); }

// --- ZD_ListItem ---

ZD_ListItem::~ZD_ListItem()
{
    checkTag();
    m_tag = 0;
    if (!keyIsInline())
        freeNullSafe(m_key);
    m_key = nullptr;
    ZandrelObject::deleteObject(m_value);
    m_value = nullptr;
    m_next = nullptr;
    m_previous = nullptr;
}

ZD_ListItem *ZD_ListItem::createNew() { return new (std::nothrow) ZD_ListItem(); }

ZD_ListItem *ZD_ListItem::createWithKey(const char *key)
{
    const size_t n = std::strlen(key) + 1;
    void *block = ::operator new(sizeof(ZD_ListItem) + n, std::nothrow);
    if (!block)
        return nullptr;
    ZD_ListItem *item = new (block) ZD_ListItem();
    item->m_key = reinterpret_cast<char *>(item + 1);
    std::memcpy(item->m_key, key, n);
    return item;
}

bool ZD_ListItem::set(const char *key, ZandrelObject *value)
{
    checkTag();
    if ((key && key == m_key) || (value && value == m_value))
        Psdk::corruptObjectHook2(0);
    // The key may be this item's own copy, so the new copy is made first.
    char *copy = nullptr;
    if (key && !(copy = strdupNullSafe(key)))
        return false;
    setValue(value);
    if (!keyIsInline())
        freeNullSafe(m_key);
    m_key = copy;
    return true;
}

void ZD_ListItem::setValue(ZandrelObject *value)
{
    checkTag();
    if (value == m_value)
        return;
    ZandrelObject::deleteObject(m_value);
    m_value = value;
}

bool ZD_ListItem::keyEquals(const zandrel::StringBuffer &text) const
{
    checkTag();
    return compareStrings(text.getString(), m_key) == 0;
}

// --- ZD_List ---

ZD_List::~ZD_List()
{
    removeAll();
    m_tag = 0;
}

ZD_List *ZD_List::createNew() { return new (std::nothrow) ZD_List(); }

void ZD_List::addItem(ZD_ListItem *item)
{
    checkTag();
    if (!item)
        return;
    if (!m_head) {
        item->setNext(nullptr);
        m_tail = item;
    } else {
        item->setNext(m_head);
        m_head->setPrevious(item);
    }
    item->setPrevious(nullptr);
    m_head = item;
    ++m_count;
}

ZD_List *ZD_List::addKeyed(const char *key, ZandrelObject *value)
{
    checkTag();
    ZD_ListItem *item = key ? ZD_ListItem::createWithKey(key) : ZD_ListItem::createNew();
    if (!item)
        return nullptr;
    item->setValue(value);
    addItem(item);
    return this;
}

void ZD_List::removeItem(ZD_ListItem *item)
{
    checkTag();
    if (!item || m_count == 0)
        return;
    if (m_count == 1) {
        if (m_head != m_tail || m_head != item)
            Psdk::corruptObjectHook2(0);
        m_head = m_tail = nullptr;
    } else {
        if (m_head == m_tail)
            Psdk::corruptObjectHook2(0);
        ZD_ListItem *next = item->getNext();
        ZD_ListItem *previous = item->getPrevious();
        if (item == m_head) {
            m_head = next;
            if (next)
                next->setPrevious(nullptr);
        } else if (item == m_tail) {
            m_tail = previous;
            if (previous)
                previous->setNext(nullptr);
        } else {
            if (previous)
                previous->setNext(next);
            if (next)
                next->setPrevious(previous);
        }
    }
    --m_count;
    delete item;
}

void ZD_List::removeAll()
{
    checkTag();
    for (ZD_ListItem *item = m_head; item;) {
        ZD_ListItem *next = item->getNext();
        delete item;
        item = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}
