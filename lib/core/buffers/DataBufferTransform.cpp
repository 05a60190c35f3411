// DataBuffer: byte transformations in place and pattern replacement.
#include <cstdlib>
#include <cstring>

#include "core/buffers/DataBuffer.h"

namespace {

// One row per combining mark. letters and composed run in parallel: letter k has its two bytes at
// 2k and 2k + 1, so a letter must be added to both strings at the same place. A mark needs all its
// letters in one row, since composedForm stops at the first row that matches.
struct Composition {
    unsigned char mark; // second byte of the combining mark (CC xx)
    const char *letters;
    const char *composed; // UTF-8 of each letter's precomposed form, two bytes per letter
};

// Latin-1 letters in UTF-8, except Y with diaeresis (U+0178).
const Composition kCompositions[] = {
    {0x80, "AEIOUaeiou", "\xC3\x80\xC3\x88\xC3\x8C\xC3\x92\xC3\x99\xC3\xA0\xC3\xA8\xC3\xAC\xC3\xB2\xC3\xB9"},
    {0x81, "AEIOUYaeiouy",
     "\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A\xC3\x9D\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xBD"},
    {0x82, "AEIOUaeiou", "\xC3\x82\xC3\x8A\xC3\x8E\xC3\x94\xC3\x9B\xC3\xA2\xC3\xAA\xC3\xAE\xC3\xB4\xC3\xBB"},
    {0x83, "ANOano", "\xC3\x83\xC3\x91\xC3\x95\xC3\xA3\xC3\xB1\xC3\xB5"},
    {0x88, "AEIOUYaeiouy",
     "\xC3\x84\xC3\x8B\xC3\x8F\xC3\x96\xC3\x9C\xC5\xB8\xC3\xA4\xC3\xAB\xC3\xAF\xC3\xB6\xC3\xBC\xC3\xBF"},
    {0x8A, "Aa", "\xC3\x85\xC3\xA5"},
    {0xA7, "Cc", "\xC3\x87\xC3\xA7"},
};

// The two UTF-8 bytes of letter combined with mark CC <mark>, or null.
const char *composedForm(unsigned char letter, unsigned char mark)
{
    for (const Composition &c : kCompositions) {
        if (c.mark != mark)
            continue;
        // strchr would find the terminator for a zero letter and lead past the last pair, so zero
        // is ruled out first. For mark 0x81 and letter e the index is 7, and the bytes at offset
        // 14 are C3 A9.
        const char *hit = letter ? std::strchr(c.letters, letter) : nullptr;
        return hit ? c.composed + 2 * (hit - c.letters) : nullptr;
    }
    return nullptr;
}

inline void swapBytes(unsigned char *p, uint32_t a, uint32_t b)
{
    const unsigned char t = p[a];
    p[a] = p[b];
    p[b] = t;
}

} // namespace

void DataBuffer::replaceByte(unsigned char a, unsigned char b)
{
    if (!checkMagic())
        return;
    for (uint32_t i = 0; i < m_size; ++i)
        if (m_data[i] == a)
            m_data[i] = b;
}

void DataBuffer::reverseBytes()
{
    // Swaps from both ends towards the middle; with 5 bytes the pairs are 0-4 and 1-3, and byte 2
    // stays.
    for (uint32_t i = 0; m_data && i < m_size / 2; ++i)
        swapBytes(m_data, i, m_size - 1 - i);
}

void DataBuffer::byteSwap21()
{
    // An odd last byte has no partner and stays in place.
    for (uint32_t i = 0; m_data && i + 1 < m_size; i += 2)
        swapBytes(m_data, i, i + 1);
}

void DataBuffer::byteSwap4321()
{
    uint32_t i = 0;
    // Reverses whole groups of four, 01 02 03 04 becoming 04 03 02 01. With 7 bytes i ends at 4,
    // and the tail step below swaps bytes 4 and 6.
    for (; m_data && i + 3 < m_size; i += 4) {
        swapBytes(m_data, i, i + 3);
        swapBytes(m_data, i + 1, i + 2);
    }
    // A 2-byte tail is swapped, a 3-byte tail has its outer bytes swapped.
    if (m_data && m_size - i >= 2)
        swapBytes(m_data, i, m_size - 1);
}

bool DataBuffer::setXor(const DataBuffer &a, const DataBuffer &b)
{
    if (!checkMagic() || a.m_size != b.m_size)
        return false;
    const uint32_t n = a.m_size;
    // The result gets its own block, so a or b may be this buffer: the old block is released after
    // the last read, and a failed allocation changes nothing. Two empty inputs need no block and
    // succeed.
    unsigned char *block = n ? static_cast<unsigned char *>(std::malloc(n)) : nullptr;
    if (n && !block)
        return false;
    for (uint32_t i = 0; i < n; ++i)
        block[i] = a.m_data[i] ^ b.m_data[i];
    releaseBlock();
    if (block)
        adopt(block, n, n, false);
    return true;
}

void DataBuffer::keep7bitNonNul()
{
    if (!checkMagic())
        return;
    // w never passes r, so a byte is read before its place is overwritten.
    uint32_t w = 0;
    for (uint32_t r = 0; r < m_size; ++r)
        if (m_data[r] && m_data[r] < 0x80)
            m_data[w++] = m_data[r];
    m_size = w;
}

void DataBuffer::keepEvenBytes()
{
    if (!checkMagic())
        return;
    uint32_t w = 0;
    // Keeps the bytes at indexes 0, 2, 4 and so on; 5 bytes become 3.
    for (uint32_t r = 0; r < m_size; r += 2)
        m_data[w++] = m_data[r];
    m_size = w;
}

void DataBuffer::removeAnsiColorCodes()
{
    if (!checkMagic())
        return;
    uint32_t w = 0;
    for (uint32_t r = 0; r < m_size;) {
        if (m_data[r] == 0x1B && r + 1 < m_size && m_data[r + 1] == 0x5B) {
            // The closing m must come within the 14 bytes after ESC [, or before the content ends.
            // For ESC [ 3 1 m at r = 0 it is found at 4 and copying resumes at 5. With no m in
            // reach, the ESC is copied like an ordinary byte.
            const uint32_t limit = r + 15 < m_size - 1 ? r + 15 : m_size - 1;
            uint32_t m = r + 2;
            while (m <= limit && m_data[m] != 0x6D)
                ++m;
            if (m <= limit) {
                r = m + 1;
                continue;
            }
        }
        m_data[w++] = m_data[r++];
    }
    m_size = w;
}

void DataBuffer::composeLatinDiacritics()
{
    if (!checkMagic() || m_size < 3)
        return;
    // The first byte has no letter before it, so it is kept and the scan starts at the second.
    uint32_t w = 1;
    for (uint32_t r = 1; r < m_size;) {
        // The mark is tested against the last byte written, not the last one read. Once a letter
        // is composed that byte is above 0x7F, so a second mark after it finds no letter and is
        // copied unchanged.
        const char *composed = m_data[r] == 0xCC && r + 1 < m_size ? composedForm(m_data[w - 1], m_data[r + 1]) : nullptr;
        if (composed) {
            // Three bytes become two: 65 CC 81 turns into C3 A9, the first replacing the letter,
            // so writing stays behind reading.
            m_data[w - 1] = uint8_t(composed[0]);
            m_data[w++] = uint8_t(composed[1]);
            r += 2;
        } else {
            m_data[w++] = m_data[r++];
        }
    }
    m_size = w;
}

uint32_t DataBuffer::replaceAll(const void *pattern, uint32_t m, const void *replacement, uint32_t r)
{
    if (!checkMagic() || !pattern || m == 0 || m_size == 0)
        return 0;
    const unsigned char *pat = static_cast<const unsigned char *>(pattern);
    const unsigned char *hit = findBytes(m_data, m_size, pat, m);
    if (!hit)
        return 0;
    DataBuffer out;
    // The new block will hold the same content, so it needs the same wiping when it is released or
    // reallocated.
    out.m_secure = m_secure;
    if (!out.reallocate(m_size))
        return 0;
    uint32_t count = 0;
    uint32_t pos = 0;
    // The search resumes after the match, never inside it: replacing aa by b in aaa finds one
    // match at 0, copies the remaining a and gives ba. A replacement of zero bytes deletes the
    // matches.
    while (hit) {
        const uint32_t at = uint32_t(hit - m_data);
        out.append(m_data + pos, at - pos);
        out.append(replacement, r);
        pos = at + m;
        ++count;
        hit = findBytes(m_data + pos, m_size - pos, pat, m);
    }
    out.append(m_data + pos, m_size - pos);
    // The old block stays in place until here, so pattern and replacement may point into it.
    takeDb(out);
    return count;
}
