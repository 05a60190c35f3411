#include "core/strings/CaseMapping.h"

#include <cstddef>

namespace {

#include "core/strings/CaseTables.inc"

template <size_t Depth>
uint16_t lookupPair(const uint16_t (&buckets)[100][Depth][2], uint16_t unit)
{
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
    if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)
        return static_cast<uint16_t>(unit + 0x20);
    return lookupPair(kLowerPairs, unit);
}

uint16_t CaseMapping::toUpper(uint16_t unit)
{
    if (unit < 0x80)
        return (unit >= 'a' && unit <= 'z') ? static_cast<uint16_t>(unit - 0x20) : unit;
    if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)
        return static_cast<uint16_t>(unit - 0x20);
    return lookupPair(kUpperPairs, unit);
}
