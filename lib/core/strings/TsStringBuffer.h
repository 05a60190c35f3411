// A StringBuffer that several threads may use at once: each operation holds
// the object's own lock for its duration. A caller that needs several
// operations to be atomic holds its own lock around them.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"

class _tsStringBuffer : public ZandrelCritSec, public ZandrelObject {
public:
    _tsStringBuffer() = default;
    // Waits for a thread still inside an operation before the text goes.
    ~_tsStringBuffer() override;

    // The other buffer is not locked; the caller keeps it to itself.
    bool setSb(const StringBuffer &other);
    bool setString(const char *text);
    void clear();
    bool append(const char *text);
    bool appendN(const void *bytes, uint32_t n);
    bool appendSb(const StringBuffer &other);
    bool appendInt(int32_t value);
    bool appendUint32(uint32_t value);
    bool appendInt64(int64_t value);
    void shorten(uint32_t n);
    void trimWhitespace();
    bool endsWith(const char *text);
    bool equals(const char *text);
    uint32_t getSize();
    // Appends the text to other.
    bool copyToSb(StringBuffer &other);

private:
    StringBuffer m_sb;
};
