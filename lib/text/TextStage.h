// Ways for converters to write into an output DataBuffer in blocks rather
// than per character: direct room at its end, or a small stack area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/buffers/DataBuffer.h"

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

// Runs a block converter over n input bytes in chunks, writing straight into
// out. room(k) is the output room k input bytes may need; work(i, end, o)
// converts from i while i < end, advancing o, and returns where it stopped;
// a stop before end (a byte it leaves to its caller) goes to onStop(i), which
// returns the position to go on from. False when memory runs out.
template <class Room, class Work, class OnStop>
bool convertInChunks(DataBuffer &out, size_t n, Room room, Work work, OnStop onStop)
{
    constexpr size_t kChunk = 1u << 14;
    size_t i = 0;
    while (i < n) {
        const size_t end = n - i < kChunk ? n : i + kChunk;
        unsigned char *base = appendRoom(out, static_cast<uint32_t>(room(end - i)));
        if (!base)
            return false;
        unsigned char *o = base;
        i = work(i, end, o);
        out.addToSize(static_cast<uint32_t>(o - base));
        if (i < end)
            i = onStop(i);
    }
    return true;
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
