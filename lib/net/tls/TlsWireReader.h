// Bounds-checked reading of a received handshake body: every read says
// whether the bytes were there, and a failed read moves nothing.
#pragma once

#include <cstdint>

class TlsWireReader {
public:
    TlsWireReader(const unsigned char *p, uint32_t n) : m_p(p), m_n(p ? n : 0) {}

    uint32_t remaining() const { return m_n - m_at; }
    uint32_t offset() const { return m_at; }
    bool atEnd() const { return m_at == m_n; }
    const unsigned char *here() const { return m_p + m_at; }

    // A big-endian integer of width bytes (1 to 3).
    bool uint(uint32_t width, uint32_t &v)
    {
        if (remaining() < width)
            return false;
        v = 0;
        for (uint32_t i = 0; i < width; ++i)
            v = (v << 8) | m_p[m_at + i];
        m_at += width;
        return true;
    }
    bool u8(uint32_t &v) { return uint(1, v); }
    bool u16(uint32_t &v) { return uint(2, v); }
    bool u24(uint32_t &v) { return uint(3, v); }
    bool bytes(uint32_t n, const unsigned char *&out)
    {
        if (remaining() < n)
            return false;
        out = m_p + m_at;
        m_at += n;
        return true;
    }
    // A vector: a width-byte length and that many bytes.
    bool vec(uint32_t width, const unsigned char *&out, uint32_t &n)
    {
        const uint32_t at = m_at;
        if (uint(width, n) && bytes(n, out))
            return true;
        m_at = at;
        return false;
    }

private:
    const unsigned char *m_p;
    uint32_t m_n;
    uint32_t m_at = 0;
};
