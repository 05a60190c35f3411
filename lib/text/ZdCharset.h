// A charset choice: a Windows code page, its canonical name, and whether the
// name asked for a byte-order mark ("bom-", "no-bom-").
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"

class _zdCharset : public ZandrelObject {
public:
    enum : int32_t { kBomUnspecified = 0, kBomWrite = 1, kBomNone = 2 };

    _zdCharset() = default;
    ~_zdCharset() override = default;

    void copyFrom(const _zdCharset &other);
    const char *getName() const { return m_name.getString(); }
    int32_t getCodePage() const { return m_codePage; }
    int32_t getBomChoice() const { return m_bomChoice; }
    // Code page 0 and an empty name; the byte-order-mark choice stays.
    void clear();
    // The page and its canonical name; an unnamed page gives code page 0.
    void setByCodePage(int32_t codePage);
    // True when the name was recognised (or cleared by "default" or
    // "x-user-defined"); false for an unknown name, which leaves code page 0.
    bool setByName(const char *text);
    bool nameEquals(const char *text) const;

private:
    StringBuffer m_name;
    int32_t m_codePage = 0;
    int32_t m_bomChoice = kBomUnspecified;
};
