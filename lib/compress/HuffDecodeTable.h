// Multi-level Huffman decoding tables for inflate: a root of at most 9 bits
// and sub-tables of at most 7 bits, indexed by bits taken least significant
// first, so that a code is found in one or two look-ups.
#pragma once

#include <cstdint>

struct HuffDecodeTable;

struct HuffDecodeEntry {
    HuffDecodeTable *subTable; // the next level for longer codes, or null
    int16_t symbol;            // -1 when this level does not finish a code
    uint8_t bits;              // code bits consumed at this level
    // For length and distance symbols: their row's extra bits and base, set
    // by the decoder so that its main loop need not look the row up.
    uint8_t extraBits;
    uint16_t base;
};

struct HuffDecodeTable {
    int32_t mask; // entries - 1
    HuffDecodeEntry *entries;
};

// The table for count code lengths (0 = no code), or null when memory runs out.
HuffDecodeTable *buildHuffDecodeTable(const uint8_t *lengths, int32_t count);
HuffDecodeTable *buildHuffDecodeLevel(const uint32_t *codes, const uint8_t *lengths, int32_t count, uint32_t prefix,
                                      int32_t shift, int32_t bits);
// Frees a table with all its levels and sets the pointer to null.
void freeHuffDecodeTable(HuffDecodeTable **table);
// The next symbol from the bit buffer; -1 when more bits are needed (the
// buffer is then unchanged), -2 for a bit pattern that is no code.
int32_t decodeHuffSymbol(uint32_t *bitBuffer, int32_t *bitCount, const HuffDecodeTable *table);

// True when the lengths form a complete prefix code, or the one incomplete
// code deflate allows (a single code of one bit), or no code at all.
bool huffLengthsUsable(const uint8_t *lengths, int32_t count);
