// A small stack area that converters write into and hand to the output
// DataBuffer in blocks, so the buffer is appended to per block, not per character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/DataBuffer.h"

template <size_t N>
class TextStage {
public:
    explicit TextStage(DataBuffer &out) : m_out(out) {}
    ~TextStage() { flush(); }
    TextStage(const TextStage &) = delete;
    TextStage &operator=(const TextStage &) = delete;

    // Room for k more bytes (k at most N); advance() commits what was written.
    unsigned char *room(size_t k)
    {
        if (m_used + k > N)
            flush();
        return m_area + m_used;
    }
    void advance(size_t k) { m_used += k; }
    void advanceTo(const unsigned char *end) { m_used = static_cast<size_t>(end - m_area); }

    void put(unsigned char b) { *room(1) = b; ++m_used; }
    void putUnit(uint32_t u)
    {
        unsigned char *p = room(2);
        p[0] = static_cast<unsigned char>(u & 0xFF);
        p[1] = static_cast<unsigned char>((u >> 8) & 0xFF);
        m_used += 2;
    }
    void putBytes(const unsigned char *bytes, size_t n)
    {
        while (n) {
            const size_t k = n < N ? n : N;
            std::memcpy(room(k), bytes, k);
            m_used += k;
            bytes += k;
            n -= k;
        }
    }

    // Hands the staged bytes to the buffer; false once an append has failed.
    bool flush()
    {
        if (m_used) {
            m_ok = m_out.append(m_area, static_cast<uint32_t>(m_used)) && m_ok;
            m_used = 0;
        }
        return m_ok;
    }
    static constexpr size_t capacity() { return N; }

private:
    DataBuffer &m_out;
    size_t m_used = 0;
    bool m_ok = true;
    unsigned char m_area[N];
};
