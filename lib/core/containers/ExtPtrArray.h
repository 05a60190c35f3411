// The library's growable array of object pointers. It may own its items
// (deleting them when cleared or destroyed) or only refer to them.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class XString;
class LogBase;
class ZandrelQSorter;

class ExtPtrArray : public NonRefCountedObj {
public:
    ExtPtrArray();
    // Values at or below 0 become 5; the slots are allocated at once.
    ExtPtrArray(int32_t initialCapacity, int32_t growBy);
    ~ExtPtrArray() override;
    ExtPtrArray(const ExtPtrArray &) = delete;
    ExtPtrArray &operator=(const ExtPtrArray &) = delete;

    static ExtPtrArray *createNew();

    // Owned items are deleted by the destructor; kept items never are.
    void setOwnsItems(bool owns) { m_ownsItems = owns; }
    void setKeepsItems(bool keeps) { m_keepsItems = keeps; }

    int32_t getSize() const { return m_count; }
    int32_t getCapacity() const { return m_capacity; }
    // The item at index, or null when out of range or its tag is wrong.
    ZandrelObject *elementAt(int32_t index) const;
    ZandrelObject *lastElement() const;
    StringBuffer *sbAt(int32_t index) const;

    // Appends; a non-null item with a wrong tag is refused (false).
    bool appendObject(ZandrelObject *item);
    bool appendPtr(ZandrelObject *item) { return appendObject(item); }
    bool appendSb(StringBuffer *sb);
    bool appendNewSb(const char *text);
    // Appends a new StringPair holding copies of the two texts.
    bool appendStringPair(const char *name, const char *value);
    // Inserts before index, clamped to 0..count.
    bool insertAt(int32_t index, ZandrelObject *item);
    // Stores at index, growing with null slots; the old item is not deleted.
    bool setAt(int32_t index, ZandrelObject *item);

    // The removals hand the item back; nothing is deleted.
    ZandrelObject *removeAt(int32_t index);
    ZandrelObject *pop();
    void removeFirstN(int32_t n);
    void clearSlot(int32_t index);
    void swapItems(int32_t i, int32_t j);
    void trimTrailingNulls();
    void removeAllNoDelete() { m_count = 0; }
    // Deletes every item (unless kept), then empties the array.
    void removeAllObjects();
    void removeAllSbs();

    // Moves the other array's items to the end of this one.
    bool transferFrom(ExtPtrArray &other);
    // Copies the count item pointers to dst.
    void copySlotsTo(ZandrelObject **dst) const;

    void sortSb(bool ascending);
    void sortWith(int mode, ZandrelQSorter &sorter);

    // Text helpers over StringBuffer items.
    void joinSbs(const char *separator, XString &out) const;
    bool splitIntoSbs(const char *text, const char *separator);
    bool containsSb(const char *text) const;
    bool containsString(const char *text, bool caseInsensitive) const;
    bool containsSubstring(const char *text, bool caseInsensitive) const;
    bool copySbAt(int32_t index, StringBuffer &out) const;
    bool sbAtToXString(int32_t index, XString &out) const;
    // The text of the item at index; "" when there is none.
    const char *sbTextAt(int32_t index) const;
    bool popSbToXString(XString &out);
    // Four bytes per slot plus the memory of every StringBuffer item.
    uint32_t sbTotalMemory() const;

    // Appends a new object, deleting it when the append fails (false also for null).
    bool appendNew(ZandrelObject *item);

protected:
    bool growByOne();
    bool ensureSlots();
    static bool isValidItem(const ZandrelObject *item);
    static bool isValidSb(const ZandrelObject *item);

    int32_t m_growBy = 5;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    ZandrelObject **m_slots = nullptr;
    bool m_ownsItems = false;
    bool m_keepsItems = false;
};

// An array of StringBuffers.
class ExtPtrArraySb : public ExtPtrArray {
public:
    // Logs each item as data under the tag.
    void logAll(LogBase &log, const char *tag) const;
};

// An array of XStrings.
class ExtPtrArrayXs : public ExtPtrArray {
};
