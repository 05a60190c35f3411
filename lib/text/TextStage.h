// Ways for converters to write into an output DataBuffer in blocks rather
// than per character: direct room at its end, or a small stack area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/DataBuffer.h"

// Room for n more bytes at the end of out for a writer that fills it and
// then calls addToSize. The buffer grows by half its capacity at least, so a
// writer that asks chunk by chunk copies the buffer a bounded number of times.
inline unsigned char *appendRoom(DataBuffer &out, uint32_t n)
{
    const uint64_t need = uint64_t(out.getSize()) + n + 1;
    if (need > 0xFFFFFFFFu)
        return nullptr;
    if (need > out.getCapacity()) {
        uint64_t grown = uint64_t(out.getCapacity()) + out.getCapacity() / 2;
        if (grown < need || grown > 0xFFFFFFFFu)
            grown = need;
        if (!out.ensureBuffer(static_cast<uint32_t>(grown)))
            return nullptr;
    }
    return out.getAppendPtr(n);
}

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
