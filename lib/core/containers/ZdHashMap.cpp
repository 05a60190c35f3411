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
      m_bucketMagic(~uint64_t(0) / m_bucketCount + 1), m_buckets(new (std::nothrow) ZD_Chain[m_bucketCount])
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

ZD_ListItem *_zdHashMap::findItem(uint32_t hash, const char *key) const
{
    for (ZD_ListItem *item = m_buckets[bucketOf(hash)].head; item; item = item->getNext()) {
        if (item->getKeyHash() != hash)
            continue;
        const char *itemKey = item->getKey() ? item->getKey() : "";
        if (std::strcmp(itemKey, key) == 0)
            return item;
    }
    return nullptr;
}

void _zdHashMap::clear()
{
    if (!isUsable())
        return;
    for (uint32_t i = 0; i < m_bucketCount; ++i)
        m_buckets[i].removeAll();
}

bool _zdHashMap::insertSb(const StringBuffer &key, ZandrelObject *value) { return insertText(key.getString(), value); }

bool _zdHashMap::insertText(const char *text, ZandrelObject *value)
{
    if (!isUsable())
        return false;
    const uint32_t hash = djb2Hash(text);
    if (ZD_ListItem *item = findItem(hash, text)) {
        item->setValue(value);
        return true;
    }
    return m_buckets[bucketOf(hash)].addKeyedHashed(text, hash, value);
}

bool _zdHashMap::insertObj(const char *key, ZandrelObject *value)
{
    return key && insertText(key, value);
}

bool _zdHashMap::insertStr(const char *key, const char *value)
{
    if (!key)
        return false;
    StringBuffer *sb = StringBuffer::createWithString(value ? value : "");
    if (!sb)
        return false;
    if (insertObj(key, sb))
        return true;
    delete sb;
    return false;
}

bool _zdHashMap::insertKey(const char *key)
{
    if (!key)
        return false;
    insertObj(key, nullptr);
    return true;
}

ZD_ListItem *_zdHashMap::findText(const char *text) const { return isUsable() ? findItem(djb2Hash(text), text) : nullptr; }

ZandrelObject *_zdHashMap::lookupSb(const StringBuffer &key) const { return lookupKey(key.getString()); }

ZandrelObject *_zdHashMap::lookupKey(const char *key) const
{
    ZD_ListItem *item = key ? findText(key) : nullptr;
    return item ? item->getValue() : nullptr;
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
    const uint32_t hash = djb2Hash(key);
    ZD_ListItem *item = findItem(hash, key);
    if (!item)
        return false;
    m_buckets[bucketOf(hash)].removeItem(item);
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
