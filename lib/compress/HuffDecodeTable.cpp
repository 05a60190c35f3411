#include "compress/HuffDecodeTable.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t kMaxCodeBits = 15;
constexpr int32_t kMaxRootBits = 11;
constexpr int32_t kMaxSymbols = 320;
// Bit patterns no code covers decode to this; it asks for one bit, so that
// an empty bit buffer still waits for input.
constexpr uint32_t kNoCode = HuffDecodeTable::meaning(HuffDecodeTable::kInvalid, 0) | 1;

// A symbol's entry: its meaning with its code's length, which a match's
// extra bits in the low bits add to.
uint32_t entryOf(uint32_t meaning, int32_t codeLength)
{
    const uint32_t len = static_cast<uint32_t>(codeLength);
    return (meaning + len) | len << 8;
}

// The low len bits of code in reverse order, by swapping ever smaller halves.
struct ByteReversal {
    uint8_t of[256];
};

constexpr ByteReversal byteReversal()
{
    ByteReversal r{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t i = 0; i < 8; ++i)
            r.of[b] |= static_cast<uint8_t>(((b >> i) & 1) << (7 - i));
    return r;
}
constexpr ByteReversal kByteReversal = byteReversal();

uint32_t reverse(uint32_t code, int32_t len)
{
    const uint32_t both = static_cast<uint32_t>(kByteReversal.of[code & 0xFF]) << 8 | kByteReversal.of[(code >> 8) & 0xFF];
    return both >> (16 - len);
}

// How many of the lengths (none above 15) there are of each, counted four
// ways at once so that a run of one length does not wait on each increment.
void countLengths(const uint8_t *lengths, int32_t count, int32_t *lengthCount)
{
    int32_t part[4][kMaxCodeBits + 1] = {};
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        ++part[0][lengths[i]];
        ++part[1][lengths[i + 1]];
        ++part[2][lengths[i + 2]];
        ++part[3][lengths[i + 3]];
    }
    for (; i < count; ++i)
        ++part[0][lengths[i]];
    for (int32_t len = 0; len <= kMaxCodeBits; ++len)
        lengthCount[len] = part[0][len] + part[1][len] + part[2][len] + part[3][len];
}

// Canonical codes, bit-reversed to match least-significant-first reading.
// True when they fill the whole code space.
bool canonicalCodes(const uint8_t *lengths, int32_t count, uint32_t *codes)
{
    int32_t lengthCount[kMaxCodeBits + 1];
    countLengths(lengths, count, lengthCount);
    lengthCount[0] = 0;
    uint32_t next[kMaxCodeBits + 2] = {};
    int32_t left = 1;
    for (int32_t len = 1; len <= kMaxCodeBits; ++len) {
        next[len + 1] = (next[len] + static_cast<uint32_t>(lengthCount[len])) << 1;
        left = (left << 1) - lengthCount[len];
    }
    for (int32_t i = 0; i < count; ++i)
        codes[i] = lengths[i] ? reverse(next[lengths[i]]++, lengths[i]) : 0;
    return left == 0;
}

} // namespace

HuffDecodeTable::~HuffDecodeTable() { delete[] m_entries; }

bool HuffDecodeTable::build(const uint8_t *lengths, int32_t count, const uint32_t *meanings, int32_t rootBits)
{
    if (count > kMaxSymbols || rootBits < 1 || rootBits > kMaxRootBits)
        return false;
    // Enough for this code: each symbol longer than the root opens at most
    // one sub-table, of at most 2^(longest - rootBits) entries.
    int32_t longest = 0;
    for (int32_t i = 0; i < count; ++i)
        longest = lengths[i] > longest ? lengths[i] : longest;
    if (longest > kMaxCodeBits)
        return false;
    const uint32_t rootSize = 1u << rootBits;
    const uint32_t needed =
        rootSize + (longest > rootBits ? static_cast<uint32_t>(count) << (longest - rootBits) : 0u);
    if (needed > m_capacity) {
        delete[] m_entries;
        m_capacity = 0;
        m_entries = new (std::nothrow) uint32_t[needed];
        if (!m_entries)
            return false;
        m_capacity = needed;
    }
    m_rootBits = rootBits;
    uint32_t codes[kMaxSymbols];
    // A complete code covers every entry, so only an incomplete one needs
    // the entries cleared first.
    const bool complete = canonicalCodes(lengths, count, codes);

    // Root patterns that longer codes share, and the sub-table bits each needs.
    uint8_t subBits[1u << kMaxRootBits];
    if (longest > rootBits)
        std::memset(subBits, 0, rootSize);
    uint16_t shared[kMaxSymbols];
    int32_t sharedCount = 0;
    for (uint32_t i = 0; !complete && i < rootSize; ++i)
        m_entries[i] = kNoCode;
    m_shortestLiteral = kMaxCodeBits + 1;
    for (int32_t sym = 0; sym < count; ++sym) {
        const int32_t len = lengths[sym];
        if (len == 0)
            continue;
        if (isLiteral(meanings[sym]) && len < m_shortestLiteral)
            m_shortestLiteral = len;
        if (len <= rootBits) {
            const uint32_t entry = entryOf(meanings[sym], len);
            for (uint32_t idx = codes[sym]; idx < rootSize; idx += 1u << len)
                m_entries[idx] = entry;
            continue;
        }
        const uint32_t prefix = codes[sym] & (rootSize - 1);
        if (!subBits[prefix])
            shared[sharedCount++] = static_cast<uint16_t>(prefix);
        if (len - rootBits > subBits[prefix])
            subBits[prefix] = static_cast<uint8_t>(len - rootBits);
    }
    // The sub-tables behind the root.
    uint32_t end = rootSize;
    for (int32_t i = 0; i < sharedCount; ++i) {
        const uint32_t idx = shared[i];
        const uint32_t size = 1u << subBits[idx];
        m_entries[idx] = meaning(kSubTable, end, subBits[idx]) | static_cast<uint32_t>(rootBits);
        for (uint32_t i = 0; !complete && i < size; ++i)
            m_entries[end + i] = kNoCode;
        end += size;
    }
    for (int32_t sym = 0; sym < count; ++sym) {
        const int32_t len = lengths[sym];
        if (len <= rootBits)
            continue;
        const uint32_t link = m_entries[codes[sym] & (rootSize - 1)];
        uint32_t *sub = m_entries + value(link);
        const uint32_t size = 1u << aux(link);
        const uint32_t entry = entryOf(meanings[sym], len);
        for (uint32_t idx = codes[sym] >> rootBits; idx < size; idx += 1u << (len - rootBits))
            sub[idx] = entry;
    }
    return true;
}

void HuffDecodeTable::pairLiterals()
{
    // Most codes for binary data have no two literals short enough.
    if (2 * m_shortestLiteral > m_rootBits)
        return;
    const uint32_t rootSize = 1u << m_rootBits;
    uint32_t single[1u << kMaxRootBits];
    std::memcpy(single, m_entries, rootSize * sizeof(uint32_t));
    for (uint32_t idx = 0; idx < rootSize; ++idx) {
        const uint32_t first = single[idx];
        const uint32_t len = length(first);
        if (kind(first) != kLiteral || len >= static_cast<uint32_t>(m_rootBits))
            continue;
        // The bits after the first code index the root with zeros above
        // them; a code no longer than those bits does not see the zeros.
        const uint32_t second = single[idx >> len];
        if (kind(second) != kLiteral || length(second) > m_rootBits - len)
            continue;
        m_entries[idx] = meaning(kLiteralPair, value(first) | value(second) << 8, len) | (len + length(second));
    }
}

bool huffLengthsUsable(const uint8_t *lengths, int32_t count)
{
    int32_t lengthCount[kMaxCodeBits + 1];
    countLengths(lengths, count, lengthCount);
    int32_t coded = count - lengthCount[0];
    if (coded == 0)
        return true;
    // Code space left after each length: negative is over-subscribed.
    int32_t left = 1;
    for (int32_t len = 1; len <= kMaxCodeBits; ++len) {
        left = (left << 1) - lengthCount[len];
        if (left < 0)
            return false;
    }
    return left == 0 || (coded == 1 && lengthCount[1] == 1);
}
