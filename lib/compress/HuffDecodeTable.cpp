#include "compress/HuffDecodeTable.h"

#include <new>

namespace {

constexpr int32_t kMaxCodeBits = 15;
constexpr int32_t kRootBits = 9;
constexpr int32_t kSubBits = 7;

uint32_t reverse(uint32_t code, int32_t len)
{
    uint32_t r = 0;
    for (int32_t i = 0; i < len; ++i, code >>= 1)
        r = (r << 1) | (code & 1);
    return r;
}

} // namespace

HuffDecodeTable *buildHuffDecodeTable(const uint8_t *lengths, int32_t count)
{
    int32_t lengthCount[kMaxCodeBits + 1] = {};
    int32_t maxLen = 0;
    for (int32_t i = 0; i < count; ++i) {
        ++lengthCount[lengths[i]];
        if (lengths[i] > maxLen)
            maxLen = lengths[i];
    }
    lengthCount[0] = 0;
    // Canonical codes, stored bit-reversed to match least-significant-first reading.
    uint32_t next[kMaxCodeBits + 2] = {};
    for (int32_t len = 1; len <= kMaxCodeBits; ++len)
        next[len + 1] = (next[len] + static_cast<uint32_t>(lengthCount[len])) << 1;
    uint32_t codes[320];
    for (int32_t i = 0; i < count; ++i)
        codes[i] = lengths[i] ? reverse(next[lengths[i]]++, lengths[i]) : 0;
    return buildHuffDecodeLevel(codes, lengths, count, 0, 0, maxLen <= 8 ? (maxLen ? maxLen : 1) : kRootBits);
}

HuffDecodeTable *buildHuffDecodeLevel(const uint32_t *codes, const uint8_t *lengths, int32_t count, uint32_t prefix,
                                      int32_t shift, int32_t bits)
{
    HuffDecodeTable *table = new (std::nothrow) HuffDecodeTable;
    if (!table)
        return nullptr;
    uint32_t size = 1u << bits;
    table->mask = static_cast<int32_t>(size - 1);
    table->entries = new (std::nothrow) HuffDecodeEntry[size];
    if (!table->entries) {
        delete table;
        return nullptr;
    }
    for (uint32_t i = 0; i < size; ++i)
        table->entries[i] = {nullptr, -1, 0, 0, 0};
    uint32_t prefixMask = (1u << shift) - 1;
    for (int32_t sym = 0; sym < count; ++sym) {
        int32_t len = lengths[sym];
        if (len <= shift || (codes[sym] & prefixMask) != prefix)
            continue;
        uint32_t step = 1u << (len - shift) > size ? size : 1u << (len - shift);
        uint8_t here = static_cast<uint8_t>(len - shift);
        for (uint32_t idx = (codes[sym] >> shift) & table->mask; idx < size; idx += step) {
            HuffDecodeEntry &e = table->entries[idx];
            e.symbol = static_cast<int16_t>(sym);
            if (here > e.bits)
                e.bits = here;
        }
    }
    for (uint32_t idx = 0; idx < size; ++idx) {
        HuffDecodeEntry &e = table->entries[idx];
        if (e.bits <= bits)
            continue;
        int32_t longer = e.bits - bits;
        e.symbol = -1;
        e.bits = static_cast<uint8_t>(bits);
        e.subTable = buildHuffDecodeLevel(codes, lengths, count, prefix | (idx << shift), shift + bits,
                                          longer < kSubBits ? longer : kSubBits);
        if (!e.subTable) {
            freeHuffDecodeTable(&table);
            return nullptr;
        }
    }
    return table;
}

void freeHuffDecodeTable(HuffDecodeTable **table)
{
    if (!table || !*table)
        return;
    HuffDecodeTable *t = *table;
    for (int32_t i = 0; i <= t->mask; ++i)
        freeHuffDecodeTable(&t->entries[i].subTable);
    delete[] t->entries;
    delete t;
    *table = nullptr;
}

int32_t decodeHuffSymbol(uint32_t *bitBuffer, int32_t *bitCount, const HuffDecodeTable *table)
{
    uint32_t buf = *bitBuffer;
    int32_t count = *bitCount;
    for (;;) {
        const HuffDecodeEntry &e = table->entries[buf & static_cast<uint32_t>(table->mask)];
        if (count < e.bits)
            return -1;
        buf >>= e.bits;
        count -= e.bits;
        if (e.symbol >= 0) {
            *bitBuffer = buf;
            *bitCount = count;
            return e.symbol;
        }
        if (!e.subTable)
            return -2;
        table = e.subTable;
    }
}

bool huffLengthsUsable(const uint8_t *lengths, int32_t count)
{
    int32_t lengthCount[kMaxCodeBits + 1] = {};
    for (int32_t i = 0; i < count; ++i)
        ++lengthCount[lengths[i]];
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
