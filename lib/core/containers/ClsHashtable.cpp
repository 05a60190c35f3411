#include "core/containers/ClsHashtable.h"

#include <new>

#include "core/strings/CStrings.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/containers/ZdHashMap.h"
#include "core/objects/ShortMethodStart.h"
#include "core/strings/UrlEncode.h"

namespace {

constexpr uint32_t kLoggedValueMax = 120;

void logValueCut(LogBase &log, const StringBuffer &value)
{
    if (value.getSize() <= kLoggedValueMax) {
        log.logDataSb("value", value);
        return;
    }
    StringBuffer cut;
    cut.appendN(value.getString(), kLoggedValueMax);
    cut.append("...");
    log.logDataSb("value", cut);
}

} // namespace

ClsHashtable::~ClsHashtable()
{
    CritSecExitor lock(this);
    ZandrelObject::deleteObject(m_map);
    m_map = nullptr;
}

ClsHashtable *ClsHashtable::createNewCls() { return new (std::nothrow) ClsHashtable(); }

bool ClsHashtable::ensureMap()
{
    if (!m_map)
        m_map = _zdHashMap::createNew(uint32_t(m_capacity));
    return m_map != nullptr;
}

uint32_t ClsHashtable::bucketCount()
{
    CritSecExitor lock(this);
    return m_map ? m_map->bucketCount() : 0;
}

bool ClsHashtable::AddStr(XString &key, XString &value)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "AddStr");
    return ensureMap() && m_map->insertStr(key.getUtf8(), value.getUtf8());
}

bool ClsHashtable::AddInt(XString &key, int32_t value)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "AddInt");
    char text[12];
    intToDecimal(value, text);
    return ensureMap() && m_map->insertStr(key.getUtf8(), text);
}

bool ClsHashtable::addQueryPiece(const StringBuffer &piece)
{
    StringBuffer key;
    StringBuffer value;
    const bool hasValue = piece.splitAtFirstChar('=', key, value);
    if (!hasValue)
        key.appendSb(piece);
    _zdUrlEncode::urlDecodeSb(key);
    _zdUrlEncode::urlDecodeSb(value);
    if (m_map->insertStr(key.getString(), value.getString()))
        return true;
    log().logError(hasValue ? "Failed to insert key with non-empty value" : "Failed to insert key with empty value");
    log().logDataSb("key", key);
    if (hasValue)
        logValueCut(log(), value);
    return false;
}

bool ClsHashtable::AddQueryParams(XString &query)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "AddQueryParams");
    if (!ensureMap())
        return false;
    ExtPtrArray pieces;
    pieces.setOwnsItems(true);
    if (!query.getUtf8Sb().split(pieces, '&', true, true)) {
        log().logError("Failed to split query params.");
        return false;
    }
    for (int32_t i = 0; i < pieces.getSize(); ++i)
        if (StringBuffer *piece = pieces.sbAt(i); piece && !addQueryPiece(*piece))
            return false;
    return true;
}

bool ClsHashtable::ToXmlSb(ClsStringBuilder &sb)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "ToXmlSb");
    return ensureMap() && m_map->toXml(sb.text(), log());
}

bool ClsHashtable::Contains(XString &key)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "Contains");
    return m_map && m_map->containsKey(key.getUtf8());
}

bool ClsHashtable::ContainsIntKey(int32_t key)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "ContainsIntKey");
    char text[12];
    intToDecimal(key, text);
    return m_map && m_map->containsKey(text);
}

bool ClsHashtable::Remove(XString &key)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "Remove");
    return m_map && m_map->removeKey(key.getUtf8());
}

bool ClsHashtable::LookupStr(XString &key, XString &out)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "LookupStr");
    out.clear();
    StringBuffer value;
    return m_map && m_map->lookupStr(key.getUtf8(), value) && out.setFromSbUtf8(value);
}

int32_t ClsHashtable::LookupInt(XString &key)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "LookupInt");
    StringBuffer value;
    return m_map && m_map->lookupStr(key.getUtf8(), value) ? parseInt(value.getString()) : 0;
}

void ClsHashtable::Clear()
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "Clear");
    if (m_map)
        m_map->clear();
}

bool ClsHashtable::ClearWithNewCapacity(int32_t capacity)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "ClearWithNewCapacity");
    m_capacity = capacity == 0 ? kDefaultCapacity : capacity < 101 ? 101 : capacity;
    ZandrelObject::deleteObject(m_map);
    m_map = nullptr;
    return ensureMap();
}

bool ClsHashtable::insertUtf8(const char *key, const char *value)
{
    CritSecExitor lock(this);
    return ensureMap() && m_map->insertStr(key, value);
}

bool ClsHashtable::lookupUtf8(const char *key, StringBuffer &out)
{
    CritSecExitor lock(this);
    out.clear();
    return m_map && m_map->lookupStr(key, out);
}
