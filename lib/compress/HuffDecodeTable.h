// Huffman decoding tables for inflate: one array of 4-byte entries, a root
// indexed by the next rootBits bits (taken least significant first) and, for
// longer codes, sub-tables behind it in the same array, so that a code is
// found in one or two look-ups and the tables stay small in the cache.
#pragma once

#include <cstdint>

class HuffDecodeTable {
public:
    // What an entry decodes to.
    enum Kind : uint32_t {
        kLiteral = 0,     // value: the byte
        kLiteralPair = 1, // value: two bytes, the first in the low byte; aux: the first one's code length
        kMatch = 2,       // a length or distance: value is the base, aux the extra bits
        kSubTable = 3,    // value: where the sub-table starts; aux: its index bits
        kEndOfBlock = 4,
        kSymbol = 5,      // value: the symbol itself (code length codes)
        kIgnored = 6,     // a symbol that carries nothing
        kInvalid = 7,     // no code has these bits
    };

    // An entry without its length: what a symbol means, as build() takes it.
    static constexpr uint32_t meaning(Kind kind, uint32_t value, uint32_t aux = 0)
    {
        return value << 16 | static_cast<uint32_t>(kind) << 11 | aux << 6;
    }
    // Bits an entry's code takes, counted from the root look-up, and for a
    // match its extra bits after them: one shift consumes both. They are the
    // entry's low six bits, so a shift by the entry itself consumes them.
    static uint32_t length(uint32_t e) { return e & 63; }
    static uint32_t aux(uint32_t e) { return (e >> 6) & 31; }
    static Kind kind(uint32_t e) { return static_cast<Kind>((e >> 11) & 7); }
    static uint32_t value(uint32_t e) { return e >> 16; }
    // The code's bits alone.
    static uint32_t codeLength(uint32_t e) { return length(e) - (kind(e) == kMatch ? aux(e) : 0); }
    // A match's base plus its extra bits, which follow its code in bits.
    static uint32_t matchValue(uint32_t e, uint64_t bits)
    {
        return value(e) + static_cast<uint32_t>((bits >> codeLength(e)) & ((uint64_t{1} << aux(e)) - 1));
    }

    HuffDecodeTable() = default;
    ~HuffDecodeTable();
    HuffDecodeTable(const HuffDecodeTable &) = delete;
    HuffDecodeTable &operator=(const HuffDecodeTable &) = delete;

    // The table for count code lengths of at most 15 bits (0 = no code),
    // which huffLengthsUsable has accepted; symbol s decodes to meanings[s].
    // The storage is kept for the next build. False when memory runs out or
    // a length, the count or rootBits (1..11) is out of range.
    bool build(const uint8_t *lengths, int32_t count, const uint32_t *meanings, int32_t rootBits);
    // Root entries of a literal whose code leaves room for a second literal
    // within the root bits decode both at once.
    void pairLiterals();

    const uint32_t *entries() const { return m_entries; }
    int32_t rootBits() const { return m_rootBits; }
    uint32_t rootMask() const { return (1u << m_rootBits) - 1; }

    // The entry for the code at the bottom of bits, whether or not they hold all of it.
    uint32_t lookup(uint64_t bits) const
    {
        uint32_t e = m_entries[bits & rootMask()];
        if (kind(e) != kSubTable)
            return e;
        return m_entries[value(e) + ((bits >> m_rootBits) & ((1u << aux(e)) - 1))];
    }

private:
    uint32_t *m_entries = nullptr;
    uint32_t m_capacity = 0;
    int32_t m_rootBits = 0;
    // The shortest literal code's bits (above any root when there is none).
    int32_t m_shortestLiteral = 0;
};

// True when the lengths form a complete prefix code, or the one incomplete
// code deflate allows (a single code of one bit), or no code at all.
bool huffLengthsUsable(const uint8_t *lengths, int32_t count);
