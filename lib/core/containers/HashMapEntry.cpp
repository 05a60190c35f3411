#include "core/containers/HashMapEntry.h"

#include <cstring>
#include <new>

HashMapEntry *HashMapEntry::create(const char *key, uint32_t keyLength, uint32_t hash)
{
    void *block = ::operator new(sizeof(HashMapEntry) + keyLength + 1, std::nothrow);
    if (!block)
        return nullptr;
    HashMapEntry *entry = new (block) HashMapEntry(hash);
    char *copy = reinterpret_cast<char *>(entry + 1);
    std::memcpy(copy, key, keyLength);
    copy[keyLength] = 0;
    return entry;
}

void HashMapEntry::free(HashMapEntry *entry)
{
    entry->~HashMapEntry();
    ::operator delete(entry);
}
