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

    // An entry's bits: 0-5 the bits it takes (for a match its code and its
    // extra bits, so one shift consumes both; a shift by the entry itself
    // does), 6 literal, 7 sub-table, 8-11 the code's own bits (a pair: the
    // first literal's; a sub-table link: its index bits), 12-13 which
    // exceptional kind, 14 exceptional, 15 literal pair, 16-31 the value. A
    // match has no flag set, and bits 6-7 and 12-13 clear, so that its low
    // byte is the bits it takes and bits 8-13 are its code's.
    static constexpr uint32_t kLiteralFlag = 1u << 6;
    static constexpr uint32_t kSubTableFlag = 1u << 7;
    static constexpr uint32_t kExceptionalFlag = 1u << 14;
    static constexpr uint32_t kPairFlag = 1u << 15;

    // An entry without its code's length: what a symbol means, as build()
    // takes it. aux: a match's extra bits, a pair's first code length, a
    // sub-table's index bits.
    static constexpr uint32_t meaning(Kind kind, uint32_t value, uint32_t aux = 0)
    {
        const uint32_t v = value << 16;
        switch (kind) {
        case kLiteral:
            return v | kLiteralFlag;
        case kLiteralPair:
            return v | kLiteralFlag | kPairFlag | aux << 8;
        case kMatch:
            return v | aux;
        case kSubTable:
            return v | kSubTableFlag | aux << 8;
        default:
            return v | kExceptionalFlag | (static_cast<uint32_t>(kind) - kEndOfBlock) << 12;
        }
    }
    static constexpr bool isLiteral(uint32_t e) { return e & kLiteralFlag; }
    static constexpr bool isPair(uint32_t e) { return e & kPairFlag; }
    static constexpr bool isSubTable(uint32_t e) { return e & kSubTableFlag; }
    static constexpr bool isMatch(uint32_t e) { return !(e & (kLiteralFlag | kSubTableFlag | kExceptionalFlag)); }
    static constexpr uint32_t length(uint32_t e) { return e & 63; }
    static constexpr Kind kind(uint32_t e)
    {
        if (isLiteral(e))
            return isPair(e) ? kLiteralPair : kLiteral;
        if (isSubTable(e))
            return kSubTable;
        if (e & kExceptionalFlag)
            return static_cast<Kind>(kEndOfBlock + ((e >> 12) & 3));
        return kMatch;
    }
    static constexpr uint32_t value(uint32_t e) { return e >> 16; }
    static constexpr uint32_t aux(uint32_t e)
    {
        return isMatch(e) ? length(e) - ((e >> 8) & 15) : (e >> 8) & 15;
    }
    // The code's bits alone (a pair: both codes').
    static constexpr uint32_t codeLength(uint32_t e) { return isMatch(e) ? (e >> 8) & 15 : length(e); }
    // A match's base plus its extra bits, which follow its code in bits.
    static uint32_t matchValue(uint32_t e, uint64_t bits)
    {
        const uint64_t taken = bits & ((uint64_t{1} << length(e)) - 1);
        return value(e) + static_cast<uint32_t>(taken >> ((e >> 8) & 63));
    }
    // A sub-table link's index into its sub-table from the bits after the root.
    static uint32_t subIndex(uint32_t e, uint64_t bitsAfterRoot)
    {
        return value(e) + static_cast<uint32_t>(bitsAfterRoot & ((uint64_t{1} << ((e >> 8) & 15)) - 1));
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
        return isSubTable(e) ? m_entries[subIndex(e, bits >> m_rootBits)] : e;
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
