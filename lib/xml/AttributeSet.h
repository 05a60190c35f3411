// The ordered attributes of one element (or of the XML declaration, or of a
// stylesheet instruction), packed into one byte buffer with an array of their
// lengths: name 0, value 0, name 1, value 1, ... Duplicates are allowed and
// every look-up is a linear scan; names compare as exact bytes over their
// stored length unless stated.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class ExtIntArray;

class AttributeSet : public ZandrelObject {
public:
    AttributeSet() = default;
    ~AttributeSet() override;
    AttributeSet(const AttributeSet &) = delete;
    AttributeSet &operator=(const AttributeSet &) = delete;

    static AttributeSet *createNew();
    void setUniqueNames(bool on) { m_uniqueNames = on; }
    void setLowerCaseNames(bool on) { m_lowerCaseNames = on; }

    int32_t getCount() const;
    // An empty name adds nothing and succeeds; a null value is the empty text.
    bool add(const char *name, uint32_t nameLen, const char *value, uint32_t valueLen);
    bool addSb(StringBuffer &name, const char *value, uint32_t valueLen);
    bool hasAttribute(const char *name) const;
    bool hasAttrWithValue(const char *name, const char *value) const;
    bool getValueByName(const char *name, StringBuffer &out) const;
    bool getName(int32_t i, StringBuffer &out) const;
    bool getValue(int32_t i, StringBuffer &out) const;
    bool getNameValue(int32_t i, StringBuffer &name, StringBuffer &value) const;
    // The search test: a name "*:x" matches x after any prefix; the first
    // matching name whose value matches the '*' pattern (case-sensitive) wins.
    bool attrMatches(const char *name, bool caseSensitive, const char *valuePattern) const;
    bool removeFirst(const char *name);
    // Removes every attribute of the name.
    void removeAll(const char *name);
    void clear();
    // Each attribute as blank, name, =, and the escaped value in double quotes.
    void emit(StringBuffer &out) const;
    static void appendEscapedValue(StringBuffer &out, const char *value, uint32_t len);

private:
    // Offset of attribute i's name in the data, -1 when out of range.
    int32_t offsetOf(int32_t i) const;
    // Index of the first attribute with exactly this name, -1 when none.
    int32_t indexOf(const char *name, uint32_t nameLen) const;
    bool ensureStorage();

    bool m_uniqueNames = false;
    bool m_lowerCaseNames = false;
    ExtIntArray *m_lengths = nullptr;
    StringBuffer *m_data = nullptr;
};
