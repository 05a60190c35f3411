#include "xml/AttributeSet.h"

#include <cstring>
#include <new>

#include "core/containers/ExtIntArray.h"
#include "core/strings/CStrings.h"
#include "xml/XmlEscape.h"

AttributeSet::~AttributeSet() { clear(); }

AttributeSet *AttributeSet::createNew() { return new (std::nothrow) AttributeSet(); }

void AttributeSet::clear()
{
    delete m_lengths;
    m_lengths = nullptr;
    StringBuffer::deleteSb(m_data);
    m_data = nullptr;
}

int32_t AttributeSet::getCount() const { return m_lengths ? m_lengths->getSize() / 2 : 0; }

bool AttributeSet::ensureStorage()
{
    if (m_lengths && m_data)
        return true;
    ExtIntArray *lengths = m_lengths ? m_lengths : new (std::nothrow) ExtIntArray();
    StringBuffer *data = m_data ? m_data : StringBuffer::createWithGrowBy(50);
    if (!lengths || !data || (!m_lengths && !lengths->init(6, 15))) {
        if (lengths != m_lengths)
            delete lengths;
        if (data != m_data)
            StringBuffer::deleteSb(data);
        return false;
    }
    m_lengths = lengths;
    m_data = data;
    return true;
}

bool AttributeSet::add(const char *name, uint32_t nameLen, const char *value, uint32_t valueLen)
{
    if (!name || !*name || nameLen == 0)
        return true;
    if (m_lowerCaseNames) {
        StringBuffer sb;
        if (!sb.appendN(name, nameLen))
            return false;
        return addSb(sb, value, valueLen);
    }
    if (!value)
        valueLen = 0;
    if (m_uniqueNames) {
        StringBuffer sb;
        if (!sb.appendN(name, nameLen))
            return false;
        removeAll(sb.getString());
    }
    if (!ensureStorage())
        return false;
    const uint32_t before = m_data->getSize();
    if (!m_data->appendN(name, nameLen) || (valueLen && !m_data->appendN(value, valueLen)) ||
        !m_lengths->append(int32_t(nameLen))) {
        m_data->shortenTo(before);
        return false;
    }
    if (!m_lengths->append(int32_t(m_data->getSize() - before - nameLen))) {
        m_lengths->pop();
        m_data->shortenTo(before);
        return false;
    }
    return true;
}

bool AttributeSet::addSb(StringBuffer &name, const char *value, uint32_t valueLen)
{
    if (m_lowerCaseNames)
        name.toLowerCase();
    const bool lower = m_lowerCaseNames;
    m_lowerCaseNames = false;
    const bool ok = add(name.getString(), name.getSize(), value, valueLen);
    m_lowerCaseNames = lower;
    return ok;
}

int32_t AttributeSet::offsetOf(int32_t i) const
{
    if (i < 0 || i >= getCount())
        return -1;
    const int32_t *len = m_lengths->data();
    int32_t off = 0;
    for (int32_t k = 0; k < 2 * i; ++k)
        off += len[k];
    return off;
}

int32_t AttributeSet::indexOf(const char *name, uint32_t nameLen) const
{
    const int32_t n = getCount();
    if (n == 0 || !name || nameLen == 0)
        return -1;
    const int32_t *len = m_lengths->data();
    const char *data = m_data->getString();
    int32_t off = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (uint32_t(len[2 * i]) == nameLen && data[off] == name[0] && std::memcmp(data + off, name, nameLen) == 0)
            return i;
        off += len[2 * i] + len[2 * i + 1];
    }
    return -1;
}

bool AttributeSet::hasAttribute(const char *name) const { return name && indexOf(name, uint32_t(std::strlen(name))) >= 0; }

bool AttributeSet::hasAttrWithValue(const char *name, const char *value) const
{
    const int32_t n = getCount();
    if (!name || !*name || n == 0)
        return false;
    if (!value)
        value = "";
    const uint32_t nameLen = uint32_t(std::strlen(name));
    const uint32_t valueLen = uint32_t(std::strlen(value));
    const int32_t *len = m_lengths->data();
    const char *data = m_data->getString();
    int32_t off = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t nl = len[2 * i], vl = len[2 * i + 1];
        if (uint32_t(nl) == nameLen && uint32_t(vl) == valueLen && std::memcmp(data + off, name, nameLen) == 0 &&
            std::memcmp(data + off + nl, value, valueLen) == 0)
            return true;
        off += nl + vl;
    }
    return false;
}

bool AttributeSet::getValueByName(const char *name, StringBuffer &out) const
{
    out.weakClear();
    const int32_t i = name ? indexOf(name, uint32_t(std::strlen(name))) : -1;
    return i >= 0 && getValue(i, out);
}

bool AttributeSet::getName(int32_t i, StringBuffer &out) const
{
    out.weakClear();
    const int32_t off = offsetOf(i);
    if (off < 0)
        return false;
    out.appendN(m_data->getString() + off, uint32_t(m_lengths->elementAt(2 * i)));
    return true;
}

bool AttributeSet::getValue(int32_t i, StringBuffer &out) const
{
    out.weakClear();
    const int32_t off = offsetOf(i);
    if (off < 0)
        return false;
    out.appendN(m_data->getString() + off + m_lengths->elementAt(2 * i), uint32_t(m_lengths->elementAt(2 * i + 1)));
    return true;
}

bool AttributeSet::getNameValue(int32_t i, StringBuffer &name, StringBuffer &value) const
{
    const bool ok = getName(i, name);
    return getValue(i, value) && ok;
}

namespace {

bool namesEqual(const char *stored, uint32_t storedLen, const char *name, uint32_t nameLen, bool caseSensitive)
{
    if (storedLen != nameLen)
        return false;
    return caseSensitive ? std::memcmp(stored, name, nameLen) == 0 : equalsIgnoreCaseN(stored, name, nameLen);
}

} // namespace

bool AttributeSet::attrMatches(const char *name, bool caseSensitive, const char *valuePattern) const
{
    const int32_t n = getCount();
    if (!name || !*name || n == 0)
        return false;
    if (!valuePattern)
        valuePattern = "";
    const bool anyPrefix = name[0] == '*' && name[1] == ':';
    if (anyPrefix)
        name += 2;
    const uint32_t nameLen = uint32_t(std::strlen(name));
    const int32_t *len = m_lengths->data();
    const char *data = m_data->getString();
    StringBuffer value;
    int32_t off = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t nl = uint32_t(len[2 * i]), vl = uint32_t(len[2 * i + 1]);
        const char *stored = data + off;
        off += int32_t(nl + vl);
        uint32_t cmpLen = nl;
        if (anyPrefix) {
            // Compared from the byte after the first ':' (the whole name without one).
            const void *colon = std::memchr(stored, ':', nl);
            if (colon) {
                cmpLen = nl - uint32_t(static_cast<const char *>(colon) + 1 - stored);
                stored = static_cast<const char *>(colon) + 1;
            }
        }
        if (!namesEqual(stored, cmpLen, name, nameLen, caseSensitive))
            continue;
        if (vl == 0 && !*valuePattern)
            return true;
        value.weakClear();
        value.appendN(data + off - vl, vl);
        if (wildcardMatch(value.getString(), valuePattern, true))
            return true;
    }
    return false;
}

bool AttributeSet::removeFirst(const char *name)
{
    const int32_t i = name ? indexOf(name, uint32_t(std::strlen(name))) : -1;
    if (i < 0)
        return false;
    const int32_t off = offsetOf(i);
    const int32_t total = m_lengths->elementAt(2 * i) + m_lengths->elementAt(2 * i + 1);
    m_data->removeRange(uint32_t(off), uint32_t(total));
    m_lengths->removeAt(2 * i + 1);
    m_lengths->removeAt(2 * i);
    return true;
}

void AttributeSet::removeAll(const char *name)
{
    while (removeFirst(name)) {
    }
}

void AttributeSet::appendEscapedValue(StringBuffer &out, const char *value, uint32_t len)
{
    if (value)
        xmlescape::appendEscaped(out, value, uint32_t(strnlen(value, len)), true);
}

void AttributeSet::emit(StringBuffer &out) const
{
    const int32_t n = getCount();
    if (n == 0)
        return;
    const int32_t *len = m_lengths->data();
    const char *data = m_data->getString();
    int32_t off = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t nl = uint32_t(len[2 * i]), vl = uint32_t(len[2 * i + 1]);
        out.appendChar(' ');
        out.appendN(data + off, nl);
        out.appendChar2('=', '"');
        appendEscapedValue(out, data + off + nl, vl);
        out.appendChar('"');
        off += int32_t(nl + vl);
    }
}
