#include "pki/asn1/Oid.h"

#include <cstdio>
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

namespace {

constexpr uint64_t kMaxArc = 0xFFFFFFFFull;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads blanks, an optional '+', then decimal digits (leading zeros
// included). Returns the number of digits read; value is capped at kMaxArc + 1.
int readArc(const char *&p, const char *end, uint64_t &value)
{
    while (p < end && isBlank(*p))
        ++p;
    if (p < end && *p == '+')
        ++p;
    value = 0;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
        value = value * 10 + uint64_t(*p - '0');
        if (value > kMaxArc)
            value = kMaxArc + 1;
    }
    return digits;
}

} // namespace

void Oid::setArcs(const uint32_t *arcs, int count)
{
    if (!arcs || count < 1 || count > kMaxArcs)
        return;
    std::memcpy(m_arcs, arcs, sizeof(uint32_t) * size_t(count));
    m_count = count;
}

void Oid::setArcs(const int *arcs, int count)
{
    uint32_t copy[kMaxArcs];
    if (!arcs || count < 1 || count > kMaxArcs)
        return;
    for (int i = 0; i < count; ++i)
        copy[i] = uint32_t(arcs[i]);
    setArcs(copy, count);
}

void Oid::setFromText(const char *text)
{
    if (!text)
        return;
    m_count = 0;
    const char *p = text, *end = text + std::strlen(text);
    uint32_t arcs[kMaxArcs];
    int count = 0;
    for (;;) {
        uint64_t v;
        if (readArc(p, end, v) == 0)
            break;
        if (v > kMaxArc || count == kMaxArcs)
            return;
        arcs[count++] = uint32_t(v);
        if (p >= end || *p != '.')
            break;
        ++p;
    }
    if (count)
        setArcs(arcs, count);
}

void Oid::toText(StringBuffer &out) const { oidcodec::arcsToText(m_arcs, uint32_t(m_count), out); }

namespace oidcodec {

uint32_t subidentifierSize(uint64_t v)
{
    uint32_t n = 1;
    while (v >>= 7)
        ++n;
    return n;
}

void appendSubidentifier(uint64_t v, DataBuffer &out)
{
    unsigned char buf[10];
    uint32_t n = subidentifierSize(v);
    for (uint32_t i = 0; i < n; ++i)
        buf[i] = uint8_t(((v >> (7 * (n - 1 - i))) & 0x7F) | (i + 1 < n ? 0x80 : 0));
    out.append(buf, n);
}

bool textToContent(const char *text, DataBuffer &out)
{
    if (!text)
        return false;
    const char *p = text, *end = text + std::strlen(text);
    auto trim = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (p < end && trim(*p))
        ++p;
    while (end > p && trim(end[-1]))
        --end;
    DataBuffer content;
    uint64_t first, second;
    readArc(p, end, first);
    if (p >= end || *p != '.')
        return false;
    ++p;
    readArc(p, end, second);
    if (first > kMaxArc || second > kMaxArc)
        return false;
    appendSubidentifier(40 * first + second, content);
    for (;;) {
        while (p < end && isBlank(*p))
            ++p;
        if (p >= end)
            break;
        if (*p != '.')
            return false;
        ++p;
        uint64_t v;
        if (readArc(p, end, v) == 0 || v > kMaxArc)
            return false;
        if (content.getSize() + subidentifierSize(v) > 511)
            return false;
        appendSubidentifier(v, content);
    }
    return out.appendDb(content);
}

bool contentToText(const unsigned char *p, uint32_t n, StringBuffer &out)
{
    uint64_t acc = 0;
    bool first = true, any = false;
    for (uint32_t i = 0; i < n; ++i) {
        if (acc >> 57)
            return false;
        acc = (acc << 7) | (p[i] & 0x7F);
        if (p[i] & 0x80)
            continue;
        char buf[48];
        if (first) {
            const uint64_t x = acc < 40 ? 0 : acc < 80 ? 1 : 2;
            std::snprintf(buf, sizeof buf, "%llu.%llu", (unsigned long long)x, (unsigned long long)(acc - 40 * x));
            first = false;
        } else {
            std::snprintf(buf, sizeof buf, ".%llu", (unsigned long long)acc);
        }
        out.append(buf);
        any = true;
        acc = 0;
    }
    return any;
}

void arcsToText(const uint32_t *arcs, uint32_t count, StringBuffer &out)
{
    char buf[16];
    for (uint32_t i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, i ? ".%u" : "%u", arcs[i]);
        out.append(buf);
    }
}

} // namespace oidcodec
