/*
 * Maps two-byte keys to values of one or two bytes. A key goes to one five-byte slot if that is
 * free, and otherwise to a packed byte list in its bucket. init must come before the first insert,
 * and addReverseTo fills a second table for the opposite direction. denseValues flattens
 * everything into an array for direct indexing, and insert, remove and clearAll throw that array
 * away. Concurrent readers may share a table, but changing it while one still uses the array would
 * free memory under it.
 */
#include "text/HashConvert.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Keeps bucket lists short in small tables: 100 slots get 283 buckets, 2000 slots get 1000.
constexpr uint32_t kMinBuckets = 283;

// Walks one bucket list: entries of (key length, key, value length, value), ended by 0.
template <typename Fn>
void forEachEntry(const unsigned char *list, Fn fn)
{
    if (!list)
        return;
    const unsigned char *p = list;
    // A key length is never 0, so a 0 there ends the list. In 02 41 30 02 83 5C 00 the key is 41
    // 30, the value is 83 5C, and p then lands on the final 00.
    while (*p) {
        const unsigned keyLen = p[0];
        const unsigned char *key = p + 1;
        const unsigned valLen = key[keyLen];
        const unsigned char *val = key + keyLen + 1;
        fn(keyLen, key, valLen, val);
        p = val + valLen;
    }
}

} // namespace

// Null when memory runs out. The table takes no entries until init has given it buckets.
HashConvert *HashConvert::createNew(int32_t codePage)
{
    return new (std::nothrow) HashConvert(codePage);
}

HashConvert::~HashConvert() { clearAll(); }

UnicodeLookup *UnicodeLookup::createNew() { return new (std::nothrow) UnicodeLookup(); }

// The pointer is cleared before the memory is freed, so a second call frees nothing. Arrays handed
// out earlier by denseValues become invalid.
void HashConvert::dropDense() { std::free(m_dense.exchange(nullptr)); }

// Built on first use and owned by the table; callers must not free it. Null means memory ran out.
const uint16_t *HashConvert::denseValues() const
{
    // Acquire pairs with the release of the exchange below, so a reader that sees the pointer also
    // sees the filled array.
    if (uint16_t *made = m_dense.load(std::memory_order_acquire))
        return made;
    auto *values = static_cast<uint16_t *>(std::malloc(0x10000 * sizeof(uint16_t)));
    if (!values)
        return nullptr;
    for (uint32_t k = 0; k < 0x10000; ++k) {
        int len = 0;
        const uint16_t v = find(k, len);
        // The index has the first key byte on top, unlike k: key 83 41 is k = 0x4183 but index
        // 0x8341. A missing key is stored as 0.
        values[(k & 0xFF) << 8 | k >> 8] = len ? v : 0;
    }
    // Two first users may race: one table stays, the other is freed.
    uint16_t *expected = nullptr;
    if (!m_dense.compare_exchange_strong(expected, values, std::memory_order_acq_rel)) {
        std::free(values);
        // The failed exchange has put the winner's pointer into expected.
        return expected;
    }
    return values;
}

void HashConvert::clearAll()
{
    // The dense array repeats the entries about to go, so it must go with them.
    dropDense();
    std::memset(m_singleByteReverse, 0, sizeof(m_singleByteReverse));
    // Each list is its own allocation and has to be freed before the array that points to it.
    for (uint32_t i = 0; i < m_bucketCount; ++i)
        std::free(m_buckets[i]);
    std::free(m_buckets);
    m_buckets = nullptr;
    m_bucketCount = 0;
    std::free(m_slots);
    m_slots = nullptr;
    m_slotCount = 0;
}

void HashConvert::init(uint32_t slotCount)
{
    clearAll();
    // The upper bound keeps 5 * slot within 32 bits.
    if (slotCount == 0 || slotCount > UINT32_MAX / 5)
        return;
    m_slots = static_cast<unsigned char *>(std::calloc(slotCount, 5));
    if (!m_slots)
        return;
    const uint32_t buckets = slotCount / 2 > kMinBuckets ? slotCount / 2 : kMinBuckets;
    m_buckets = static_cast<unsigned char **>(std::calloc(buckets, sizeof(unsigned char *)));
    if (!m_buckets) {
        std::free(m_slots);
        m_slots = nullptr;
        return;
    }
    // The counts are set only once both arrays exist. After a failure they stay 0, and insert,
    // lookup and remove then return without touching an array.
    m_slotCount = slotCount;
    m_bucketCount = buckets;
    // These depend on the counts and must change with them.
    m_slotMagic = magicFor(slotCount);
    m_bucketMagic = magicFor(buckets);
}

bool HashConvert::insert(const unsigned char *key, const unsigned char *value, int kind, LogBase &)
{
    if (!m_bucketCount || !key || !value)
        return false;
    dropDense();
    const bool one = kind == kOneByteValue;
    const unsigned valLen = one ? 1 : 2;
    (one ? m_oneByteValueInserts : m_twoByteValueInserts)++;
    // The first key byte is the low one: 83 41 gives 0x4183.
    const uint32_t k = key[0] | (key[1] << 8);
    unsigned char *slot = m_slots + 5 * slotOf(k);
    // Two zero key bytes mark a free slot. Bytes 2 and 3 hold the value, and byte 4 is 1 if the
    // value has one byte.
    if (slot[0] == 0 && slot[1] == 0) {
        slot[0] = key[0];
        slot[1] = key[1];
        slot[2] = value[0];
        slot[3] = one ? 0 : value[1];
        slot[4] = one ? 1 : 0;
        ++m_slotEntries;
        return true;
    }
    unsigned char *&list = m_buckets[bucketOf(k)];
    // Includes the end mark, so a bucket without a list counts as 1. A first entry with a two-byte
    // value takes 1 + 4 + 2 = 7 bytes.
    const size_t old = list ? static_cast<size_t>(bucketByteSize(static_cast<int>(bucketOf(k)))) : 1;
    auto *grown = static_cast<unsigned char *>(std::realloc(list, old + 4 + valLen));
    // A failed realloc leaves the old list valid and still owned by the bucket.
    if (!grown)
        return false;
    if (!list)
        grown[0] = 0;
    list = grown;
    // The new entry starts on the old end mark, and a new mark follows it.
    unsigned char *e = list + old - 1;
    e[0] = 2;
    e[1] = key[0];
    e[2] = key[1];
    e[3] = static_cast<unsigned char>(valLen);
    std::memcpy(e + 4, value, valLen);
    e[4 + valLen] = 0;
    return true;
}

uint16_t HashConvert::findInBucket(uint32_t k, int &len) const
{
    len = 0;
    uint16_t result = 0;
    forEachEntry(m_buckets[bucketOf(k)], [&](unsigned keyLen, const unsigned char *key, unsigned valLen,
                                             const unsigned char *val) {
        // The walk cannot stop early, so len also serves to keep the first match when a key occurs
        // twice.
        if (len || keyLen != 2 || static_cast<uint32_t>(key[0] | (key[1] << 8)) != k)
            return;
        len = static_cast<int>(valLen);
        result = static_cast<uint16_t>(val[0] | (valLen == 2 ? val[1] << 8 : 0));
    });
    return result;
}

// outLen is 0 when the key is missing, and out is then untouched. out needs room for two bytes.
void HashConvert::lookup(const unsigned char *key, unsigned char *out, int &outLen) const
{
    outLen = 0;
    if (!key || !out || !m_bucketCount)
        return;
    int len = 0;
    const uint16_t v = find(key[0] | (key[1] << 8), len);
    if (!len)
        return;
    out[0] = static_cast<unsigned char>(v & 0xFF);
    if (len == 2)
        out[1] = static_cast<unsigned char>(v >> 8);
    outLen = len;
}

void HashConvert::remove(const unsigned char *key)
{
    if (!key || !m_bucketCount)
        return;
    dropDense();
    const uint32_t k = key[0] | (key[1] << 8);
    unsigned char *slot = m_slots + 5 * slotOf(k);
    // Key 0 looks the same as a free slot, so it is not matched here.
    if (slot[0] == key[0] && slot[1] == key[1] && k != 0) {
        slot[0] = slot[1] = 0;
        return;
    }
    unsigned char *&list = m_buckets[bucketOf(k)];
    if (!list)
        return;
    size_t kept = 0;
    const size_t size = static_cast<size_t>(bucketByteSize(static_cast<int>(bucketOf(k))));
    // The copy can only be as long as the old list or shorter. If there is no memory, the list
    // stays as it was.
    auto *fresh = static_cast<unsigned char *>(std::malloc(size));
    if (!fresh)
        return;
    forEachEntry(list, [&](unsigned keyLen, const unsigned char *ek, unsigned valLen, const unsigned char *) {
        if (keyLen == 2 && ek[0] == key[0] && ek[1] == key[1])
            return;
        const size_t n = 2 + keyLen + valLen;
        // ek - 1 is the key length byte, and the 2 in n covers both length bytes.
        std::memcpy(fresh + kept, ek - 1, n);
        kept += n;
    });
    std::free(list);
    if (kept == 0) {
        std::free(fresh);
        // An empty bucket is a null pointer, not a list holding just the end mark.
        list = nullptr;
        return;
    }
    fresh[kept] = 0;
    list = fresh;
}

void HashConvert::addReverseTo(HashConvert &target, LogBase &log) const
{
    // The primary slots hold most pairs, so they are reversed as well as the buckets.
    auto reverse = [&](unsigned keyLen, const unsigned char *key, unsigned valLen, const unsigned char *val) {
        // One-byte values go into an array indexed by the value: key 41 00 with value 41 stores
        // 0x0041 at 0x41. If several keys share a value, the last one visited stays.
        if (valLen == 1) {
            target.m_singleByteReverse[val[0]] = static_cast<uint16_t>(key[0] | (key[1] << 8));
            return;
        }
        // Key and value change places: 42 30 to 82 A0 becomes 82 A0 to 42 30. The target needs
        // init first, or insert refuses the pair.
        target.insert(val, key, keyLen == 1 ? kOneByteValue : kTwoByteValue, log);
    };
    for (uint32_t i = 0; i < m_slotCount; ++i) {
        const unsigned char *slot = m_slots + 5 * i;
        if (slot[0] || slot[1])
            reverse(2, slot, slot[4] ? 1 : 2, slot + 2);
    }
    for (uint32_t i = 0; i < m_bucketCount; ++i)
        forEachEntry(m_buckets[i], reverse);
}

int HashConvert::bucketByteSize(int bucket) const
{
    if (bucket < 0 || static_cast<uint32_t>(bucket) >= m_bucketCount || !m_buckets[bucket])
        return 0;
    // Starts at 1 for the end mark.
    int size = 1;
    forEachEntry(m_buckets[bucket], [&](unsigned keyLen, const unsigned char *, unsigned valLen,
                                        const unsigned char *) { size += static_cast<int>(2 + keyLen + valLen); });
    return size;
}

// Counts only the entries that overflowed into the bucket, not those in slots.
int HashConvert::bucketEntryCount(int bucket) const
{
    if (bucket < 0 || static_cast<uint32_t>(bucket) >= m_bucketCount)
        return 0;
    int count = 0;
    forEachEntry(m_buckets[bucket], [&](unsigned, const unsigned char *, unsigned, const unsigned char *) { ++count; });
    return count;
}
