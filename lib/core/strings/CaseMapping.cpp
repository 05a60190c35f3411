/*
 * Folds the case of UTF-16 units: ASCII and the Latin-1 letters by a fixed offset of 0x20, the
 * rest through generated pair tables. lowerUtf8 decodes a whole string, passes its characters
 * through toLower and encodes them again.
 */
#include "core/strings/CaseMapping.h"

#include <cstddef>

#include "core/strings/Utf8Codec.h"

namespace {

#include "core/strings/CaseTables.inc"

template <size_t Depth>
uint16_t lookupPair(const uint16_t (&buckets)[100][Depth][2], uint16_t unit)
{
    // A bucket holds the units with the same remainder modulo 100, so 0x0100 (256) is sought in
    // bucket 56. A zero key ends a bucket that is not full.
    for (const auto &pair : buckets[unit % 100]) {
        if (pair[0] == 0)
            break;
        if (pair[0] == unit)
            return pair[1];
    }
    return unit;
}

} // namespace

uint16_t CaseMapping::toLower(uint16_t unit)
{
    if (unit < 0x80)
        return (unit >= 'A' && unit <= 'Z') ? static_cast<uint16_t>(unit + 0x20) : unit;
    // 0xD7 is the multiplication sign, which has no case.
    if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)
        return static_cast<uint16_t>(unit + 0x20);
    return lookupPair(kLowerPairs, unit);
}

uint16_t CaseMapping::toUpper(uint16_t unit)
{
    if (unit < 0x80)
        return (unit >= 'a' && unit <= 'z') ? static_cast<uint16_t>(unit - 0x20) : unit;
    // 0xFF stays out of the range: its capital is U+0178, not 0xDF.
    if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)
        return static_cast<uint16_t>(unit - 0x20);
    return lookupPair(kUpperPairs, unit);
}

bool CaseMapping::lowerUtf8(std::string &text)
{
    // Built aside and swapped in at the end, so malformed input found halfway leaves the text as
    // it was.
    std::string lowered;
    lowered.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t at = 0; at < text.size();) {
        uint32_t cp;
        const uint32_t n = utf8codec::decodeStandard(p + at, text.size() - at, cp);
        if (n == 0)
            return false;
        at += n;
        if (cp < 0x10000)
            cp = toLower(static_cast<uint16_t>(cp));
        unsigned char bytes[6];
        lowered.append(reinterpret_cast<const char *>(bytes),
                       static_cast<size_t>(utf8codec::encode(cp, true, bytes) - bytes));
    }
    text.swap(lowered);
    return true;
}
