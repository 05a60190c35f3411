#include "core/containers/ZdParamSet.h"

#include <new>

#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/StringPair.h"
#include "core/strings/UrlEncode.h"

namespace {

const StringPair *slotPair(const void *slot)
{
    return slot ? dynamic_cast<const StringPair *>(*static_cast<ZandrelObject *const *>(slot)) : nullptr;
}

} // namespace

_zdParamSet::_zdParamSet() { m_params.setOwnsItems(true); }

_zdParamSet *_zdParamSet::createNew() { return new (std::nothrow) _zdParamSet(); }

StringPair *_zdParamSet::pairAt(int32_t index) const { return static_cast<StringPair *>(m_params.elementAt(index)); }

bool _zdParamSet::addParam(const char *name, const char *value, bool allowDuplicates)
{
    if (!name)
        return false;
    if (!allowDuplicates)
        removeParam(name, true);
    StringPair *pair = StringPair::createNewObject(name, value);
    if (pair && m_params.appendObject(pair))
        return true;
    delete pair;
    return false;
}

bool _zdParamSet::removeParam(const char *name, bool all)
{
    if (!name)
        return false;
    for (int32_t i = indexOf(name); i >= 0; i = all ? indexOf(name) : -1)
        ZandrelObject::deleteObject(m_params.removeAt(i));
    return true;
}

int32_t _zdParamSet::indexOf(const char *name) const
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < m_params.getSize(); ++i) {
        const StringPair *pair = pairAt(i);
        if (pair && compareStrings(pair->getKey(), name) == 0)
            return i;
    }
    return -1;
}

bool _zdParamSet::getParam(const char *name, StringBuffer &out) const
{
    const StringPair *pair = pairAt(indexOf(name));
    return pair && out.append(pair->getValue());
}

bool _zdParamSet::getParamAt(int32_t index, StringBuffer &outName, StringBuffer &outValue) const
{
    const StringPair *pair = index >= 0 ? pairAt(index) : nullptr;
    if (!pair)
        return false;
    outName.append(pair->getKey());
    return outValue.append(pair->getValue());
}

bool _zdParamSet::loadQueryString(const StringBuffer &query, bool lowerCaseNames)
{
    ExtPtrArray pieces;
    pieces.setOwnsItems(true);
    if (!query.split(pieces, '&', true, true))
        return false;
    for (int32_t i = 0; i < pieces.getSize(); ++i) {
        const StringBuffer *piece = pieces.sbAt(i);
        if (!piece || piece->isEmpty() || piece->getString()[0] == '=')
            continue;
        StringPair *pair = StringPair::createNew();
        StringBuffer *name = pair ? pair->getKeyBuf() : nullptr;
        StringBuffer *value = pair ? pair->getValueBuf() : nullptr;
        const bool ok = name && value && (piece->splitAtFirstChar('=', *name, *value) || name->appendSb(*piece));
        if (ok) {
            _zdUrlEncode::urlDecodeSb(*name);
            _zdUrlEncode::urlDecodeSb(*value);
            if (lowerCaseNames)
                name->toLowerCase();
        }
        if (!ok || !m_params.appendObject(pair)) {
            delete pair;
            return false;
        }
    }
    return true;
}

void _zdParamSet::sortByName(bool ascending) { m_params.sortWith(ascending ? kSortAscending : kSortDescending, *this); }

int _zdParamSet::compare(int mode, const void *a, const void *b)
{
    const StringPair *pa = slotPair(a);
    const StringPair *pb = slotPair(b);
    if (!pa || !pb)
        return 0;
    if (mode == kSortAscending)
        return compareStrings(pa->getKey(), pb->getKey());
    if (mode == kSortDescending)
        return -compareStrings(pa->getKey(), pb->getKey());
    return 0;
}
