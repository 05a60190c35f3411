#include "text/CodePageTables.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "compress/ZandrelBzip2.h"
#include "core/buffers/DataBuffer.h"
#include "platform/codepages/Base64Codec.h"
#include "platform/codepages/CodePageData.h"
#include "platform/codepages/StoredList.h"
#include "text/HashConvert.h"

namespace {

constexpr uint32_t kSingleFromSlots = 269;
constexpr uint32_t kSingleToSlots = 283;
constexpr int32_t kMacJapanese = 10001;

struct MultiBytePage {
    int32_t codePage;
    int32_t listOf; // the page whose stored list it uses
    uint32_t slots;
};

constexpr MultiBytePage kMultiBytePages[] = {
    {932, 932, 25183},     {936, 936, 46811},     {949, 949, 32749},
    {950, 950, 38459},     {1361, 1361, 32749},   {kMacJapanese, 932, 23021},
    {51932, 51932, 25873}, {51936, 936, 38459},   {51949, 51949, 32749},
    // ISO 6937 and T.61: an accent byte and its letter are one two-byte code.
    {20261, 20261, 1021},  {20269, 20269, 1021},
};

// One registry slot per page and direction.
struct Slots {
    std::atomic<UnicodeLookup *> lookup{nullptr};
    std::atomic<HashConvert *> toUtf16{nullptr};
    std::atomic<HashConvert *> fromUtf16{nullptr};
};

constexpr size_t kMaxPages = 128;
Slots g_slots[kMaxPages];
std::atomic<unsigned char *> g_ibmExtension{nullptr};

const MultiBytePage *multiBytePage(int32_t codePage)
{
    for (const auto &p : kMultiBytePages)
        if (p.codePage == codePage)
            return &p;
    return nullptr;
}

// Registry index: stored pages by their place in the list, then the pages
// that borrow another page's list.
Slots *slotsOf(int32_t codePage)
{
    if (codePage == kMacJapanese)
        return &g_slots[codepagedata::kNumStoredPages];
    if (codePage == 51936)
        return &g_slots[codepagedata::kNumStoredPages + 1];
    const auto *page = codepagedata::storedPageOf(codePage);
    return page ? &g_slots[page - codepagedata::kStoredPages] : nullptr;
}

template <typename T>
bool publish(std::atomic<T *> &slot, T *table)
{
    T *expected = nullptr;
    if (!slot.compare_exchange_strong(expected, table, std::memory_order_acq_rel))
        delete table;
    return true;
}

// Decodes base64 into a new block; null for empty text or no memory.
unsigned char *decodeBase64Block(const char *text, size_t &outLen)
{
    const size_t n = std::strlen(text);
    outLen = 0;
    auto *block = static_cast<unsigned char *>(std::malloc(base64codec::decodedBound(n) + 1));
    if (!block)
        return nullptr;
    outLen = base64codec::decode(text, n, block);
    return block;
}

uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void putKey(unsigned char *key, uint16_t v)
{
    key[0] = static_cast<unsigned char>(v & 0xFF);
    key[1] = static_cast<unsigned char>(v >> 8);
}

// Enters a delta list (after its two flag bytes) in the given direction.
void enterDeltaList(const unsigned char *p, size_t n, bool identity, HashConvert &table, int direction,
                    LogBase &log)
{
    unsigned char key[2], value[2];
    codepagedata::walkDeltaList(
        p, n,
        [&](unsigned char byte, uint16_t unit) {
            if (direction == kStoredFromUtf16) {
                putKey(key, unit);
                table.insert(key, &byte, HashConvert::kOneByteValue, log);
            } else if (!(identity && byte < 0x80) && table.singleByteReverse(byte) == 0) {
                table.setSingleByteReverse(byte, unit);
            }
        },
        [&](uint16_t code, uint16_t unit) {
            const unsigned char codeBytes[2] = {static_cast<unsigned char>(code >> 8),
                                                static_cast<unsigned char>(code & 0xFF)};
            if (direction == kStoredFromUtf16) {
                putKey(key, unit);
                table.insert(key, codeBytes, HashConvert::kTwoByteValue, log);
            } else {
                putKey(value, unit);
                table.insert(codeBytes, value, HashConvert::kTwoByteValue, log);
            }
        });
}

// Applies a difference list (after its flag bytes) to a from-UTF-16 table.
void applyDifferenceList(const unsigned char *p, size_t n, HashConvert &table, LogBase &log)
{
    size_t i = 0;
    unsigned char key[2];
    for (; i + 2 <= n && le16(p + i) != 0; i += 2)
        table.remove(p + i);
    i += 2;
    for (; i + 3 <= n && p[i] != 0; i += 3) {
        table.remove(p + i + 1);
        table.insert(p + i + 1, p + i, HashConvert::kOneByteValue, log);
    }
    ++i;
    for (; i + 4 <= n && le16(p + i) != 0; i += 4) {
        std::memcpy(key, p + i + 2, 2);
        table.remove(key);
        table.insert(key, p + i, HashConvert::kTwoByteValue, log);
    }
    table.setSearchOverflowAlways(true);
}

HashConvert *newTable(int32_t codePage, uint32_t slots)
{
    HashConvert *table = HashConvert::createNew(codePage);
    if (!table)
        return nullptr;
    table->init(slots);
    if (!table->isInitialised()) {
        delete table;
        return nullptr;
    }
    return table;
}

bool buildMultiByteFrom(const MultiBytePage &page, Slots &slots, LogBase &log)
{
    HashConvert *table = newTable(page.codePage, page.slots);
    if (!table)
        return false;
    loadStoredTable(codepagedata::storedPageOf(page.listOf)->stored, *table, kStoredFromUtf16, log);
    if (page.codePage == kMacJapanese)
        loadStoredTable(codepagedata::kMacJapaneseDifferences, *table, kStoredFromUtf16, log);
    return publish(slots.fromUtf16, table);
}

bool buildMultiByteTo(const MultiBytePage &page, Slots &slots, LogBase &log)
{
    HashConvert *table = newTable(page.codePage, page.slots);
    if (!table)
        return false;
    if (page.codePage == kMacJapanese) {
        if (!ensureHashFromUnicode(kMacJapanese, log)) {
            delete table;
            return false;
        }
        const HashConvert *from = slots.fromUtf16.load(std::memory_order_acquire);
        from->addReverseTo(*table, log);
        table->setAsciiPassThrough(from->getAsciiPassThrough());
        table->setTableKind(HashConvert::kToUtf16);
    } else {
        loadStoredTable(codepagedata::storedPageOf(page.listOf)->stored, *table, kStoredToUtf16, log);
    }
    return publish(slots.toUtf16, table);
}

bool buildSingleByteTo(const codepagedata::StoredPage &page, Slots &slots, LogBase &log)
{
    UnicodeLookup *lookup = UnicodeLookup::createNew();
    HashConvert *temp = newTable(page.codePage, kSingleToSlots);
    if (!lookup || !temp) {
        delete lookup;
        delete temp;
        return false;
    }
    loadStoredTable(page.stored, *temp, kStoredToUtf16, log);
    const bool identity = temp->getAsciiPassThrough();
    for (int b = 1; b < 256; ++b)
        lookup->units[b] = (identity && b < 0x80) ? static_cast<uint16_t>(b)
                                                  : temp->singleByteReverse(static_cast<unsigned char>(b));
    delete temp;
    return publish(slots.lookup, lookup);
}

} // namespace

bool isStoredMultiBytePage(int32_t codePage) { return multiBytePage(codePage) != nullptr; }

bool isStoredSingleBytePage(int32_t codePage)
{
    return !multiBytePage(codePage) && codepagedata::storedPageOf(codePage) != nullptr;
}

bool loadStoredTable(const char *stored, HashConvert &table, int direction, LogBase &log)
{
    if (!stored || !*stored)
        return false;
    size_t n = 0;
    unsigned char *decoded = decodeBase64Block(stored + 1, n);
    if (!decoded)
        return false;
    // "x": the decoded bytes are the list; any other flag: a bzip2 block
    // behind the library's 8-byte header.
    DataBuffer list;
    bool ok;
    if (stored[0] == 'x') {
        ok = list.append(decoded, static_cast<uint32_t>(n));
    } else {
        DataBuffer block;
        ok = block.append(decoded, static_cast<uint32_t>(n)) && ZandrelBzip2().decompressWithHeader(block, list);
    }
    std::free(decoded);
    const unsigned char *p = list.getData();
    const size_t size = list.getSize();
    if (!ok || size < 2)
        return false;
    const bool identity = p[0] == 'a';
    table.setAsciiPassThrough(identity);
    if (p[1] == 'd') {
        if (direction == kStoredFromUtf16)
            applyDifferenceList(p + 2, size - 2, table, log);
    } else {
        enterDeltaList(p + 2, size - 2, identity, table, direction, log);
    }
    table.setTableKind(direction == kStoredFromUtf16 ? HashConvert::kFromUtf16 : HashConvert::kToUtf16);
    return true;
}

bool ensureHashToUnicode(int32_t codePage, LogBase &log)
{
    Slots *slots = slotsOf(codePage);
    if (!slots)
        return true;
    if (const MultiBytePage *page = multiBytePage(codePage))
        return slots->toUtf16.load(std::memory_order_acquire) || buildMultiByteTo(*page, *slots, log);
    return slots->lookup.load(std::memory_order_acquire)
           || buildSingleByteTo(*codepagedata::storedPageOf(codePage), *slots, log);
}

bool ensureHashFromUnicode(int32_t codePage, LogBase &log)
{
    Slots *slots = slotsOf(codePage);
    if (!slots)
        return true;
    if (slots->fromUtf16.load(std::memory_order_acquire))
        return true;
    if (const MultiBytePage *page = multiBytePage(codePage))
        return buildMultiByteFrom(*page, *slots, log);
    HashConvert *table = newTable(codePage, kSingleFromSlots);
    if (!table)
        return false;
    loadStoredTable(codepagedata::storedPageOf(codePage)->stored, *table, kStoredFromUtf16, log);
    return publish(slots->fromUtf16, table);
}

const UnicodeLookup *unicodeLookupOf(int32_t codePage)
{
    const Slots *slots = slotsOf(codePage);
    return slots ? slots->lookup.load(std::memory_order_acquire) : nullptr;
}

const HashConvert *toUnicodeTableOf(int32_t codePage)
{
    const Slots *slots = slotsOf(codePage);
    return slots ? slots->toUtf16.load(std::memory_order_acquire) : nullptr;
}

const HashConvert *fromUnicodeTableOf(int32_t codePage)
{
    const Slots *slots = slotsOf(codePage);
    return slots ? slots->fromUtf16.load(std::memory_order_acquire) : nullptr;
}

const unsigned char *getIbmExtensionTable()
{
    if (unsigned char *table = g_ibmExtension.load(std::memory_order_acquire))
        return table;
    size_t n = 0;
    unsigned char *block = decodeBase64Block(codepagedata::kIbmExtensionBase64, n);
    if (!block)
        return nullptr;
    unsigned char *expected = nullptr;
    if (!g_ibmExtension.compare_exchange_strong(expected, block, std::memory_order_acq_rel)) {
        std::free(block);
        return expected;
    }
    return block;
}

void releaseCodePageTables()
{
    std::free(g_ibmExtension.exchange(nullptr));
    for (auto &slots : g_slots) {
        delete slots.lookup.exchange(nullptr);
        delete slots.toUtf16.exchange(nullptr);
        delete slots.fromUtf16.exchange(nullptr);
    }
}
