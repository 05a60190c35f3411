// A set that tells whether a string has been seen before. Strings are found by
// a bucket index and a 64-bit key (two djb2 hashes); each string's bytes are
// kept as well, so that two different strings whose keys collide are never
// taken for one another. No lock.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;

class StringSeen : public NonRefCountedObj {
public:
    static constexpr uint32_t kMaxBuckets = 0x10000000;

    ~StringSeen() override;
    StringSeen(const StringSeen &) = delete;
    StringSeen &operator=(const StringSeen &) = delete;

    // A set of bucketCount (at least 1, below 0x10000000) empty buckets, or null.
    static StringSeen *createNew(uint32_t bucketCount);

    // True when the string was new and is now in the set; false when it was
    // already there or memory ran out (the set is then unchanged).
    bool add(const StringBuffer &sb);
    // Null is taken as the empty string.
    bool addStr(const char *text);
    bool contains(const StringBuffer &sb) const;
    bool containsStr(const char *text) const;
    void removeString(const StringBuffer &sb);

    // h1 in the low 32 bits, h2 (over at most the first 256 bytes, last to first) in the high.
    static uint64_t keyOf(const char *bytes, uint32_t length);

private:
    struct Slot {
        uint64_t key;
        uint32_t length;
        char *bytes;
    };
    struct Bucket {
        Slot single; // used while the bucket holds one string
        Slot *many;  // used while it holds two or more
        uint32_t count;
        Slot *slots() { return count == 1 ? &single : many; }
        const Slot *slots() const { return count == 1 ? &single : many; }
    };

    StringSeen(uint32_t bucketCount, Bucket *buckets) : m_bucketCount(bucketCount), m_buckets(buckets) {}
    Bucket &bucketOf(uint64_t key) const { return m_buckets[uint32_t(key) % m_bucketCount]; }
    static int32_t find(const Bucket &bucket, uint64_t key, const char *bytes, uint32_t length);
    static bool addSlot(Bucket &bucket, const Slot &slot);
    static void removeSlot(Bucket &bucket, uint32_t index);

    uint32_t m_bucketCount;
    Bucket *m_buckets;
};
