#include "core/containers/ZdHashMap.h"

#include <cstring>
#include <new>

#include "core/containers/Djb2Hash.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/strings/StringPair.h"

namespace {

const StringBuffer *asSb(const ZandrelObject *value) { return dynamic_cast<const StringBuffer *>(value); }

} // namespace

_zdHashMap::_zdHashMap() : _zdHashMap(kDefaultBuckets) {}

_zdHashMap::_zdHashMap(uint32_t bucketCount)
    : m_mapTag(kMapTag), m_bucketCount(normalizedBucketCount(bucketCount)),
      m_bucketMagic(~uint64_t(0) / m_bucketCount + 1), m_buckets(new (std::nothrow) HashMapEntry *[m_bucketCount]()),
      m_newest(nullptr)
{
}

_zdHashMap::~_zdHashMap()
{
    if (m_mapTag != kMapTag)
        return;
    clear();
    delete[] m_buckets;
    m_buckets = nullptr;
    m_bucketCount = 0;
    m_mapTag = 0;
}

_zdHashMap *_zdHashMap::createNew(uint32_t bucketCount)
{
    _zdHashMap *map = new (std::nothrow) _zdHashMap(bucketCount);
    if (map && !map->m_buckets) {
        delete map;
        return nullptr;
    }
    return map;
}

uint32_t _zdHashMap::normalizedBucketCount(uint32_t requested)
{
    if (requested == 0)
        return kDefaultBuckets;
    return requested <= 100 ? kSmallBuckets : requested;
}

uint32_t _zdHashMap::bucketIndex(const char *key) const { return bucketOf(djb2Hash(key)); }

// hash % m_bucketCount without a division (Lemire, Kaser and Kurz, "Faster
// remainder by direct computation", 2019): exact for 32-bit operands.
uint32_t _zdHashMap::bucketOf(uint32_t hash) const
{
    const uint64_t low = m_bucketMagic * hash;
    return uint32_t((static_cast<unsigned __int128>(low) * m_bucketCount) >> 64);
}

HashMapEntry **_zdHashMap::findLink(uint32_t hash, const char *key) const
{
    HashMapEntry **link = &m_buckets[bucketOf(hash)];
    for (; *link; link = &(*link)->next)
        if ((*link)->hash() == hash && std::strcmp((*link)->key(), key) == 0)
            break;
    return link;
}

void _zdHashMap::link(HashMapEntry *entry)
{
    HashMapEntry *&head = m_buckets[bucketOf(entry->hash())];
    entry->next = head;
    head = entry;
    entry->older = m_newest;
    if (m_newest)
        m_newest->newer = entry;
    m_newest = entry;
}

bool _zdHashMap::addEntry(const char *key, uint32_t hash, ZandrelObject *value, bool pooled)
{
    HashMapEntry *entry = HashMapEntry::create(key, uint32_t(std::strlen(key)), hash);
    if (!entry)
        return false;
    entry->holdValue(value, pooled);
    link(entry);
    return true;
}

void _zdHashMap::setValue(HashMapEntry *entry, ZandrelObject *value, bool pooled)
{
    ZandrelObject *old = entry->value();
    if (old == value)
        return;
    if (entry->valueIsPooled())
        m_texts.release(static_cast<StringBuffer *>(old));
    else
        ZandrelObject::deleteObject(old);
    entry->holdValue(value, pooled);
}

void _zdHashMap::destroy(HashMapEntry *entry)
{
    setValue(entry, nullptr, false);
    HashMapEntry::free(entry);
}

void _zdHashMap::clear()
{
    if (!isUsable())
        return;
    for (HashMapEntry *entry = m_newest; entry;) {
        HashMapEntry *older = entry->older;
        destroy(entry);
        entry = older;
    }
    m_newest = nullptr;
    std::memset(m_buckets, 0, sizeof(HashMapEntry *) * m_bucketCount);
    m_texts.freeBlocks();
}

bool _zdHashMap::insertSb(const StringBuffer &key, ZandrelObject *value) { return insertText(key.getString(), value); }

bool _zdHashMap::insertText(const char *text, ZandrelObject *value)
{
    if (!isUsable())
        return false;
    const uint32_t hash = djb2Hash(text);
    if (HashMapEntry *entry = *findLink(hash, text)) {
        setValue(entry, value, false);
        return true;
    }
    return addEntry(text, hash, value, false);
}

bool _zdHashMap::insertObj(const char *key, ZandrelObject *value)
{
    return key && insertText(key, value);
}

bool _zdHashMap::insertStr(const char *key, const char *value)
{
    if (!key || !isUsable())
        return false;
    StringBuffer *sb = m_texts.make(value ? value : "");
    if (!sb)
        return false;
    const uint32_t hash = djb2Hash(key);
    if (HashMapEntry *entry = *findLink(hash, key)) {
        setValue(entry, sb, true);
        return true;
    }
    if (addEntry(key, hash, sb, true))
        return true;
    m_texts.release(sb);
    return false;
}

bool _zdHashMap::insertKey(const char *key)
{
    if (!key)
        return false;
    insertObj(key, nullptr);
    return true;
}

HashMapEntry *_zdHashMap::findText(const char *text) const { return isUsable() ? *findLink(djb2Hash(text), text) : nullptr; }

ZandrelObject *_zdHashMap::lookupSb(const StringBuffer &key) const { return lookupKey(key.getString()); }

ZandrelObject *_zdHashMap::lookupKey(const char *key) const
{
    HashMapEntry *entry = key ? findText(key) : nullptr;
    return entry ? entry->value() : nullptr;
}

bool _zdHashMap::lookupStr(const char *key, StringBuffer &out) const
{
    out.weakClear();
    const StringBuffer *value = asSb(lookupKey(key));
    return value && out.appendSb(*value);
}

bool _zdHashMap::containsSb(const StringBuffer &key) const { return findText(key.getString()) != nullptr; }

bool _zdHashMap::containsKey(const char *key) const { return findText(key ? key : "") != nullptr; }

bool _zdHashMap::removeSb(const StringBuffer &key) { return removeKey(key.getString()); }

bool _zdHashMap::removeKey(const char *key)
{
    if (!key || !isUsable())
        return false;
    HashMapEntry **link = findLink(djb2Hash(key), key);
    HashMapEntry *entry = *link;
    if (!entry)
        return false;
    *link = entry->next;
    (entry->newer ? entry->newer->older : m_newest) = entry->older;
    if (entry->older)
        entry->older->newer = entry->newer;
    destroy(entry);
    return true;
}

bool _zdHashMap::getKeysAndValues(ExtPtrArray &keys, ExtPtrArray &values) const
{
    if (!isUsable())
        return false;
    bool ok = true;
    forEach([&](const char *key, ZandrelObject *value) {
        if (!ok)
            return;
        const StringBuffer *sb = asSb(value);
        ok = keys.appendNewSb(key) && sb;
        StringBuffer *copy = ok ? StringBuffer::createCopy(*sb) : nullptr;
        ok = ok && copy && values.appendSb(copy);
        if (!ok)
            delete copy;
    });
    return ok;
}

bool _zdHashMap::toStringPairs(ExtPtrArray &pairs) const
{
    if (!isUsable())
        return false;
    bool ok = true;
    forEach([&](const char *key, ZandrelObject *value) {
        const StringBuffer *sb = asSb(value);
        ok = ok && sb && pairs.appendStringPair(key, sb->getString());
    });
    return ok;
}

bool _zdHashMap::toXml(XString &out, LogBase &) const
{
    if (!isUsable())
        return false;
    StringBuffer xml;
    bool ok = xml.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<hashtable>\r\n");
    forEach([&](const char *key, ZandrelObject *value) {
        const StringBuffer *sb = asSb(value);
        ok = ok && xml.append("<e><k>") && xml.appendXmlEscaped(key) && xml.append("</k><v>") &&
             (!sb || xml.appendXmlEscaped(sb->getString())) && xml.append("</v></e>\r\n");
    });
    return ok && xml.append("</hashtable>\r\n") && out.appendSbUtf8(xml);
}
