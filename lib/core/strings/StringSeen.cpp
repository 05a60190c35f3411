#include "core/strings/StringSeen.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/containers/Djb2Hash.h"
#include "core/strings/StringBuffer.h"

namespace {

constexpr uint32_t kSecondHashBytes = 256;

} // namespace

StringSeen *StringSeen::createNew(uint32_t bucketCount)
{
    if (bucketCount == 0)
        bucketCount = 1;
    if (bucketCount >= kMaxBuckets)
        return nullptr;
    Bucket *buckets = new (std::nothrow) Bucket[bucketCount]();
    if (!buckets)
        return nullptr;
    StringSeen *set = new (std::nothrow) StringSeen(bucketCount, buckets);
    if (!set)
        delete[] buckets;
    return set;
}

StringSeen::~StringSeen()
{
    for (uint32_t i = 0; i < m_bucketCount; ++i) {
        Bucket &b = m_buckets[i];
        Slot *slots = b.slots();
        for (uint32_t j = 0; j < b.count; ++j)
            std::free(slots[j].bytes);
        delete[] b.many;
    }
    delete[] m_buckets;
}

uint64_t StringSeen::keyOf(const char *bytes, uint32_t length)
{
    const uint32_t h1 = djb2Hash(bytes);
    const uint32_t h2 = djb2HashReversed(bytes, length < kSecondHashBytes ? length : kSecondHashBytes);
    return uint64_t(h2) << 32 | h1;
}

int32_t StringSeen::find(const Bucket &bucket, uint64_t key, const char *bytes, uint32_t length)
{
    const Slot *slots = bucket.slots();
    for (uint32_t i = 0; i < bucket.count; ++i)
        if (slots[i].key == key && slots[i].length == length && std::memcmp(slots[i].bytes, bytes, length) == 0)
            return int32_t(i);
    return -1;
}

bool StringSeen::addSlot(Bucket &bucket, const Slot &slot)
{
    if (bucket.count == 0) {
        bucket.single = slot;
        bucket.count = 1;
        return true;
    }
    Slot *grown = new (std::nothrow) Slot[bucket.count + 1];
    if (!grown)
        return false;
    grown[0] = slot;
    std::memcpy(grown + 1, bucket.slots(), bucket.count * sizeof(Slot));
    delete[] bucket.many;
    bucket.many = grown;
    ++bucket.count;
    return true;
}

void StringSeen::removeSlot(Bucket &bucket, uint32_t index)
{
    Slot *slots = bucket.slots();
    std::free(slots[index].bytes);
    if (bucket.count == 1) {
        bucket.count = 0;
        return;
    }
    std::memmove(slots + index, slots + index + 1, (bucket.count - index - 1) * sizeof(Slot));
    if (--bucket.count == 1) {
        bucket.single = bucket.many[0];
        delete[] bucket.many;
        bucket.many = nullptr;
    }
}

bool StringSeen::add(const StringBuffer &sb)
{
    const char *text = sb.getString();
    const uint32_t length = sb.getSize();
    const uint64_t key = keyOf(text, length);
    Bucket &bucket = bucketOf(key);
    if (find(bucket, key, text, length) >= 0)
        return false;
    Slot slot{key, length, static_cast<char *>(std::malloc(length ? length : 1))};
    if (!slot.bytes)
        return false;
    std::memcpy(slot.bytes, text, length);
    if (addSlot(bucket, slot))
        return true;
    std::free(slot.bytes);
    return false;
}

bool StringSeen::addStr(const char *text)
{
    StringBuffer sb(text ? text : "");
    return add(sb);
}

bool StringSeen::contains(const StringBuffer &sb) const
{
    const uint64_t key = keyOf(sb.getString(), sb.getSize());
    return find(bucketOf(key), key, sb.getString(), sb.getSize()) >= 0;
}

bool StringSeen::containsStr(const char *text) const
{
    StringBuffer sb(text ? text : "");
    return contains(sb);
}

void StringSeen::removeString(const StringBuffer &sb)
{
    const uint64_t key = keyOf(sb.getString(), sb.getSize());
    Bucket &bucket = bucketOf(key);
    const int32_t index = find(bucket, key, sb.getString(), sb.getSize());
    if (index >= 0)
        removeSlot(bucket, uint32_t(index));
}
