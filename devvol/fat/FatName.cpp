#include "devvol/fat/FatName.h"

#include "devvol/fat/FatCharacters.h"
#include "devvol/fat/FatMemory.h"

namespace {

// Places of the 13 characters of a long-name part within its entry.
constexpr uint8_t kLfnSlots[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
constexpr uint32_t LfnPartUnits = 13;
constexpr uint32_t MaxLfnParts = 20;

bool isLeadByte(uint32_t b) { return b >= 0x81 && b <= 0xFE; }

// First name index of an entry's part, or -1 for a part number outside 1..20.
int partStart(const uint8_t *entry)
{
    uint32_t part = entry[0] & 0x3F;
    return part >= 1 && part <= MaxLfnParts ? int((part - 1) * LfnPartUnits) : -1;
}

// Hands take(index, unit) the units of a long-name part up to and including its
// first 0; the slots after that must hold 0xFFFF. False for a part number outside
// 1..20, an index past the longest name, a bad filler or a unit take refuses; *end
// receives the index after the last unit taken and *last that unit.
template <typename Take>
bool walkLfnSlots(const uint8_t *entry, Take take, uint32_t *end, uint16_t *last)
{
    int start = partStart(entry);
    if (start < 0)
        return false;
    uint32_t i = uint32_t(start);
    uint16_t previous = 1;
    for (uint8_t slot : kLfnSlots) {
        uint16_t unit = fatLoad16(entry + slot);
        if (previous) {
            if (i > FatMaxLongName || !take(i, unit))
                return false;
            ++i;
            previous = unit;
        } else if (unit != 0xFFFF) {
            return false;
        }
    }
    *end = i;
    *last = previous;
    return true;
}

// Long name of the segment into the module buffer; leaves *length and the unit
// that ended the segment.
FatResult parseLongName(const char16_t **path, uint32_t *length, char16_t *ender)
{
    const char16_t *p = *path;
    char16_t *name = fatLongNameBuffer;
    uint32_t n = 0;
    char16_t unit;
    for (;;) {
        unit = *p++;
        if (unit < 0x20 || unit == u'/' || unit == u'\\')
            break;
        if (n >= FatMaxLongName)
            return FatBadName;
        // The module has no code page: a unit beyond ASCII would be stored as
        // another name, so it is refused.
        uint32_t ch = fatConvertCodePage(unit, 1);
        if (ch == 0 || fatFindChar("\"*:<>?|\x7F", int(ch)))
            return FatBadName;
        name[n++] = char16_t(ch);
    }
    *path = p;
    *length = n;
    *ender = unit;
    return FatOk;
}

// 8.3 form of the long name; returns the name status without the last-segment bit.
uint8_t makeShortName(const char16_t *name, uint32_t length, uint8_t *shortName)
{
    fatFillMemory(shortName, ' ', 11);
    uint8_t status = 0;
    uint32_t si = 0;
    while (name[si] == u' ' || name[si] == u'.')
        ++si;
    if (si)
        status |= FatNameLossy | FatNameNeedsLfn;
    uint32_t dot = length; // index just past the extension's dot; 0 without one
    while (dot && name[dot - 1] != u'.')
        --dot;

    uint32_t i = 0, limit = 8;
    uint8_t caseBits = 0;
    for (;;) {
        uint32_t w = name[si++];
        if (!w)
            break;
        if (w == u' ' || (w == u'.' && si != dot)) {
            status |= FatNameLossy | FatNameNeedsLfn;
            continue;
        }
        if (i >= limit || si == dot) {
            if (limit == 11) {
                status |= FatNameLossy | FatNameNeedsLfn;
                break;
            }
            if (si != dot)
                status |= FatNameLossy | FatNameNeedsLfn;
            if (si > dot)
                break;
            si = dot;
            i = 8;
            limit = 11;
            caseBits <<= 2;
            continue;
        }
        if (fatFindChar("+,;=[]", int(w))) {
            w = '_';
            status |= FatNameLossy | FatNameNeedsLfn;
        } else if (w >= 'A' && w <= 'Z') {
            caseBits |= 0x02;
        } else if (w >= 'a' && w <= 'z') {
            caseBits |= 0x01;
            w -= 0x20;
        }
        shortName[i++] = uint8_t(w);
    }
    if (shortName[0] == FatEntryDeleted)
        shortName[0] = FatEntryKanjiE5;
    if (limit == 8)
        caseBits <<= 2;
    if ((caseBits & 0x0C) == 0x0C || (caseBits & 0x03) == 0x03)
        status |= FatNameNeedsLfn;
    if (!(status & FatNameNeedsLfn)) {
        if ((caseBits & 0x03) == 0x01)
            status |= FatNameExtLower;
        if ((caseBits & 0x0C) == 0x04)
            status |= FatNameBodyLower;
    }
    return status;
}

} // namespace

FatResult fatParseSegment(FatDir *dir, const char16_t **path)
{
    const char16_t *p = *path;
    while (*p == u'/' || *p == u'\\')
        ++p;
    uint32_t length;
    char16_t ender;
    FatResult result = parseLongName(&p, &length, &ender);
    if (result != FatOk)
        return result;
    *path = p;

    char16_t *name = fatLongNameBuffer;
    while (length && (name[length - 1] == u' ' || name[length - 1] == u'.'))
        --length;
    name[length] = 0;
    if (length == 0)
        return FatBadName;

    uint8_t status = makeShortName(name, length, dir->shortName);
    if (ender < 0x20)
        status |= FatNameLast;
    dir->shortName[11] = status;
    return FatOk;
}

bool fatMatchLfnPart(const char16_t *longName, const uint8_t *entry)
{
    uint32_t end;
    uint16_t last;
    auto same = [&](uint32_t i, uint16_t unit) { return fatUpcaseWide(unit) == fatUpcaseWide(longName[i]); };
    if (!walkLfnSlots(entry, same, &end, &last))
        return false;
    return !((entry[0] & FatLastLongPart) && last && end <= FatMaxLongName && longName[end]);
}

void fatStoreLfnPart(const char16_t *longName, uint8_t *entry, uint8_t part, uint8_t checksum)
{
    entry[FatLfnChecksum] = checksum;
    entry[FatDirAttr] = FatAttrLongName;
    entry[12] = 0;
    fatStore16(entry + FatDirClusterLow, 0);
    uint32_t i = (part - 1u) * LfnPartUnits;
    uint16_t unit = 0;
    for (uint8_t slot : kLfnSlots) {
        if (unit != 0xFFFF)
            unit = longName[i++];
        fatStore16(entry + slot, unit);
        if (unit == 0)
            unit = 0xFFFF;
    }
    if (unit == 0xFFFF || longName[i] == 0)
        part |= FatLastLongPart;
    entry[0] = part;
}

bool fatLoadLfnPart(char16_t *longName, const uint8_t *entry)
{
    uint32_t end;
    uint16_t last;
    auto store = [&](uint32_t i, uint16_t unit) {
        longName[i] = unit;
        return true;
    };
    if (!walkLfnSlots(entry, store, &end, &last))
        return false;
    // A last part that filled all its slots is terminated here; one with a 0 slot already is.
    if ((entry[0] & FatLastLongPart) && last) {
        if (end > FatMaxLongName)
            return false;
        longName[end] = 0;
    }
    return true;
}

void fatMakeNumberedName(uint8_t *destination, const uint8_t *name, const char16_t *longName, uint32_t n)
{
    fatCopyMemory(destination, name, 11);
    if (n > 5) {
        uint32_t s = n;
        for (const char16_t *p = longName; *p; ++p) {
            uint32_t w = *p;
            for (int bit = 0; bit < 16; ++bit) {
                s = (s << 1) + (w & 1);
                w >>= 1;
                if (s & 0x10000)
                    s ^= 0x11021;
            }
        }
        n = s;
    }

    uint8_t tail[8];
    uint32_t t = 7;
    do {
        uint8_t digit = uint8_t(n % 16 + '0');
        tail[t--] = digit > '9' ? uint8_t(digit + 7) : digit;
        n /= 16;
    } while (n && t > 0);
    tail[t] = '~';

    uint32_t j = 0;
    while (j < t && destination[j] != ' ') {
        if (isLeadByte(destination[j])) {
            if (j == t - 1)
                break;
            ++j;
        }
        ++j;
    }
    do {
        destination[j++] = t < 8 ? tail[t++] : ' ';
    } while (j < 8);
}

uint8_t fatShortNameSum(const uint8_t *name)
{
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = uint8_t((sum >> 1) + (sum << 7) + name[i]);
    return sum;
}
