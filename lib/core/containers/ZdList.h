// A doubly linked list of keyed items that own their key copy and value. An
// item made with its key keeps the copy in its own allocation. New
// items stand at the head; iteration follows getNext from the head. Wrong tags
// are reported to the silent hook and do not stop an operation. No lock.
#pragma once

#include <cstdint>

namespace zandrel { class StringBuffer; }
class ZandrelObject;

// The silent hook for a wrong tag; out of line so the inline checks stay small.
[[gnu::cold]] void reportBadListTag();

class ZD_ListItem {
public:
    static constexpr uint32_t kTag = 0x5920ABC4;

    ZD_ListItem() : m_tag(kTag), m_key(nullptr), m_value(nullptr), m_next(nullptr), m_previous(nullptr) {}
    // Frees the key and deletes the value.
    virtual ~ZD_ListItem();
    ZD_ListItem(const ZD_ListItem &) = delete;
    ZD_ListItem &operator=(const ZD_ListItem &) = delete;

    static ZD_ListItem *createNew();
    // An item holding a copy of key (never null) in the same block; null when out of memory.
    static ZD_ListItem *createWithKey(const char *key);
    // Items may carry their key behind them: freed as the block they were made in.
    static void operator delete(void *p) { ::operator delete(p); }
    // Stores a copy of key (none for null) and takes ownership of value; the
    // old value is deleted unless it is the new one. False when the copy fails.
    bool set(const char *key, ZandrelObject *value);
    void setValue(ZandrelObject *value);
    const char *getKey() const { checkTag(); return m_key; }
    ZandrelObject *getValue() const { checkTag(); return m_value; }
    // Byte equality of the text and the key (a missing key is the empty text).
    bool keyEquals(const zandrel::StringBuffer &text) const;
    // next: toward the tail (older); previous: toward the head (newer).
    ZD_ListItem *getNext() const { checkTag(); return m_next; }
    ZD_ListItem *getPrevious() const { checkTag(); return m_previous; }
    void setNext(ZD_ListItem *item) { checkTag(); m_next = item; }
    void setPrevious(ZD_ListItem *item) { checkTag(); m_previous = item; }

private:
    void checkTag() const
    {
        if (m_tag != kTag)
            reportBadListTag();
    }

    bool keyIsInline() const { return m_key == reinterpret_cast<const char *>(this + 1); }

    uint32_t m_tag;
    char *m_key;
    ZandrelObject *m_value;
    ZD_ListItem *m_next;
    ZD_ListItem *m_previous;
};

class ZD_List {
public:
    static constexpr uint32_t kTag = 0x5920ABC4;

    ZD_List() : m_tag(kTag), m_count(0), m_head(nullptr), m_tail(nullptr) {}
    virtual ~ZD_List();
    ZD_List(const ZD_List &) = delete;
    ZD_List &operator=(const ZD_List &) = delete;

    static ZD_List *createNew();
    // Adds the item at the head; the list owns it.
    void addItem(ZD_ListItem *item);
    // A new item for key and value at the head; returns the list, or null on
    // allocation failure (the value then stays the caller's).
    ZD_List *addKeyed(const char *key, ZandrelObject *value);
    // Unlinks and deletes the item.
    void removeItem(ZD_ListItem *item);
    void removeAll();
    ZD_ListItem *getHead() const { checkTag(); return m_head; }
    int32_t getCount() const { checkTag(); return m_count; }
    bool isEmpty() const { return getCount() == 0; }

private:
    void checkTag() const
    {
        if (m_tag != kTag)
            reportBadListTag();
    }

    uint32_t m_tag;
    int32_t m_count;
    ZD_ListItem *m_head;
    ZD_ListItem *m_tail;
};
