// One name/value pair of the library's lists; each text is created on first use.
#pragma once

#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"

class StringPair : public ZandrelObject {
public:
    StringPair() = default;
    // Copies each non-null, non-empty text.
    StringPair(const char *name, const char *value);
    ~StringPair() override;
    StringPair(const StringPair &) = delete;
    StringPair &operator=(const StringPair &) = delete;

    static StringPair *createNew();
    static StringPair *createNewObject(const char *name, const char *value);

    // "" when unset, never null.
    const char *getKey() const { return m_name ? m_name->getString() : ""; }
    const char *getValue() const { return m_value ? m_value->getString() : ""; }
    // Created empty on first call; null when memory runs out.
    StringBuffer *getKeyBuf();
    StringBuffer *getValueBuf();
    void setValue(const char *text);

private:
    StringBuffer *m_name = nullptr;
    StringBuffer *m_value = nullptr;
};
