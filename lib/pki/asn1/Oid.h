// An object identifier as up to ten 32-bit arcs, and the conversions between
// dotted text, arcs and the content bytes of an OBJECT IDENTIFIER (X.690 8.19).
#pragma once

#include <cstdint>

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class DataBuffer;

class Oid {
public:
    static constexpr int kMaxArcs = 10;

    Oid() = default;
    virtual ~Oid() = default;

    // Dotted decimal text; a text of more than ten arcs, or with an arc that
    // does not fit 32 bits, is refused (count 0). Null leaves the value unchanged.
    void setFromText(const char *text);
    // Copies 1..10 arcs; any other count leaves the value unchanged.
    void setArcs(const uint32_t *arcs, int count);
    void setArcs(const int *arcs, int count);
    int numArcs() const { return m_count; }
    const uint32_t *getArcs() const { return m_arcs; }
    // Appends the arcs joined by '.'; nothing for no arcs.
    void toText(StringBuffer &out) const;

private:
    uint32_t m_arcs[kMaxArcs] = {};
    int m_count = 0;
};

namespace oidcodec {

// Dotted text to content bytes (blanks around the text and the dots allowed;
// at most 511 content bytes). False when the text is refused.
bool textToContent(const char *text, DataBuffer &out);
// Content bytes to dotted text, appended; false when nothing came out or a
// subidentifier passes 64 bits. A truncated last subidentifier adds nothing.
bool contentToText(const unsigned char *p, uint32_t n, StringBuffer &out);
// Appends arcs joined by '.' in unsigned decimal.
void arcsToText(const uint32_t *arcs, uint32_t count, StringBuffer &out);
// Appends the base-128 form of one subidentifier.
void appendSubidentifier(uint64_t v, DataBuffer &out);
uint32_t subidentifierSize(uint64_t v);

} // namespace oidcodec
