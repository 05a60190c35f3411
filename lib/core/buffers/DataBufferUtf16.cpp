// DataBuffer: edits of a content of host-order UTF-16 units, as XString keeps
// its wide form. Only whole units are looked at.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "core/strings/CaseMapping.h"

namespace {

inline uint16_t unitAt(const unsigned char *p, uint32_t i)
{
    // The block may start at an odd address, for instance when it is borrowed, so units are copied
    // with memcpy instead of being read through a uint16_t pointer.
    uint16_t u;
    std::memcpy(&u, p + 2 * i, 2);
    return u;
}

inline void setUnit(unsigned char *p, uint32_t i, uint16_t u) { std::memcpy(p + 2 * i, &u, 2); }

} // namespace

void DataBuffer::removeUtf16Char(uint16_t v)
{
    if (!v || !m_data || m_size < 2)
        return;
    // An odd last byte is not part of a unit and is dropped even when nothing matches: 7 bytes
    // become 6.
    const uint32_t units = m_size / 2;
    uint32_t w = 0;
    for (uint32_t r = 0; r < units; ++r)
        if (unitAt(m_data, r) != v)
            setUnit(m_data, w++, unitAt(m_data, r));
    m_size = 2 * w;
}

bool DataBuffer::chopAtUtf16Char(uint16_t v, bool last)
{
    if (!v || !m_data || m_size < 2)
        return false;
    const uint32_t units = m_size / 2;
    for (uint32_t k = 0; k < units; ++k) {
        // k counts the steps, i is the unit looked at, running backwards when the last match is
        // wanted.
        const uint32_t i = last ? units - 1 - k : k;
        if (unitAt(m_data, i) == v) {
            setUnit(m_data, i, 0);
            // The zeroed unit counts in the size: cutting ab/c at the slash finds i = 2 and leaves
            // 6 bytes, a, b and the zero.
            m_size = 2 * (i + 1);
            return true;
        }
    }
    m_size = 2 * units;
    return false;
}

bool DataBuffer::chopAtFirstUtf16Char(uint16_t v) { return chopAtUtf16Char(v, false); }

bool DataBuffer::chopAtLastUtf16Char(uint16_t v) { return chopAtUtf16Char(v, true); }

void DataBuffer::replaceUtf16Char(uint16_t v, uint16_t w)
{
    // A zero on either side is refused, so this neither creates nor replaces a zero unit.
    if (!v || !w || !m_data || m_size < 2)
        return;
    for (uint32_t i = 0; i < m_size / 2; ++i)
        if (unitAt(m_data, i) == v)
            setUnit(m_data, i, w);
}

void DataBuffer::toUpperUtf16()
{
    // Maps one unit to one unit, so the size never changes.
    for (uint32_t i = 0; m_data && i < m_size / 2; ++i)
        setUnit(m_data, i, CaseMapping::toUpper(unitAt(m_data, i)));
}

void DataBuffer::toLowerUtf16()
{
    for (uint32_t i = 0; m_data && i < m_size / 2; ++i)
        setUnit(m_data, i, CaseMapping::toLower(unitAt(m_data, i)));
}

bool DataBuffer::isLatin1Utf16() const
{
    if (!m_data || m_size < 2)
        return false;
    // The odd indexes hold the high bytes of little-endian units; 41 00 E9 00 passes, while a unit
    // such as 00 01 ends the test.
    for (uint32_t i = 1; i < m_size; i += 2)
        if (m_data[i])
            return false;
    return true;
}

uint32_t DataBuffer::replaceUtf16Text(XString &from, XString &to)
{
    DataBuffer fromUnits, toUnits;
    from.getUtf16Le(false, fromUnits);
    to.getUtf16Le(false, toUnits);
    // An empty from would have nothing to match; an empty to removes the matches.
    if (fromUnits.isEmpty())
        return 0;
    return replaceAll(fromUnits.getData(), fromUnits.getSize(), toUnits.getData(), toUnits.getSize());
}
