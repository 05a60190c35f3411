/*
 * Translates between HTML entity names, numeric references and Windows-1252 bytes by linear search
 * of constant tables. Decoding reads the tables directly, while encoding uses a reverse table
 * derived from the same named list, so a name added there can affect both directions. The names
 * kept by markup escaping form a separate list with its own membership.
 */
#include "core/strings/HtmlEntities.h"

#include <array>
#include <cstring>
#include <string>

namespace {

struct Entity {
    const char *name;
    // A Windows-1252 byte, not a Unicode value: "trade" is 0x99 here, although its code point is
    // 8482.
    uint8_t code;
};

// Every named entity the decoders know, in the order of their two groups.
const Entity kNamedEntities[] = {
    {"quot", 34}, {"apos", 39}, {"amp", 38}, {"lt", 60}, {"gt", 62}, {"nbsp", 32},
    {"iexcl", 0xA1}, {"curren", 0xA4}, {"cent", 0xA2}, {"pound", 0xA3}, {"yen", 0xA5}, {"brvbar", 0xA6},
    {"sect", 0xA7}, {"uml", 0xA8}, {"copy", 0xA9}, {"ordf", 0xAA}, {"laquo", 0xAB}, {"not", 0xAC},
    {"shy", 0xAD}, {"reg", 0xAE}, {"trade", 0x99}, {"macr", 0xAF}, {"deg", 0xB0}, {"plusmn", 0xB1},
    {"sup2", 0xB2}, {"sup3", 0xB3}, {"acute", 0xB4}, {"micro", 0xB5}, {"para", 0xB6}, {"middot", 0xB7},
    {"cedil", 0xB8}, {"sup1", 0xB9}, {"ordm", 0xBA}, {"raquo", 0xBB}, {"frac14", 0xBC}, {"frac12", 0xBD},
    {"frac34", 0xBE}, {"iquest", 0xBF}, {"times", 0xD7}, {"divide", 0xF7},
    {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Atilde", 0xC3}, {"Auml", 0xC4}, {"Aring", 0xC5},
    {"AElig", 0xC6}, {"Ccedil", 0xC7}, {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA}, {"Euml", 0xCB},
    {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icirc", 0xCE}, {"Iuml", 0xCF}, {"ETH", 0xD0}, {"Ntilde", 0xD1},
    {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Otilde", 0xD5}, {"Ouml", 0xD6}, {"Oslash", 0xD8},
    {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB}, {"Uuml", 0xDC}, {"Yacute", 0xDD}, {"THORN", 0xDE},
    {"szlig", 0xDF}, {"agrave", 0xE0}, {"aacute", 0xE1}, {"acirc", 0xE2}, {"atilde", 0xE3}, {"auml", 0xE4},
    {"aring", 0xE5}, {"aelig", 0xE6}, {"ccedil", 0xE7}, {"egrave", 0xE8}, {"bull", 0x95}, {"eacute", 0xE9},
    {"ecirc", 0xEA}, {"euml", 0xEB}, {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE}, {"iuml", 0xEF},
    {"eth", 0xF0}, {"ntilde", 0xF1}, {"ograve", 0xF2}, {"oacute", 0xF3}, {"ocirc", 0xF4}, {"otilde", 0xF5},
    {"ouml", 0xF6}, {"oslash", 0xF8}, {"ugrave", 0xF9}, {"uacute", 0xFA}, {"ucirc", 0xFB}, {"uuml", 0xFC},
    {"yacute", 0xFD}, {"thorn", 0xFE}, {"yuml", 0xFF}, {"OElig", 0x8C}, {"oelig", 0x9C}, {"Scaron", 0x8A},
    {"scaron", 0x9A}, {"Yuml", 0x9F}, {"circ", 0x88}, {"tilde", 0x98}, {"ensp", 32}, {"emsp", 32},
    {"thinsp", 32}, {"zwnj", 32}, {"zwj", 32}, {"lrm", 32}, {"rlm", 32}, {"ndash", 0x96}, {"mdash", 0x97},
    {"lsquo", 0x91}, {"rsquo", 0x92}, {"sbquo", 0x82}, {"ldquo", 0x93}, {"rdquo", 0x94}, {"bdquo", 0x84},
    {"dagger", 0x86}, {"Dagger", 0x87}, {"hellip", 0x85}, {"permil", 0x89}, {"lsaquo", 0x8B},
    {"rsaquo", 0x9B}, {"euro", 0x80},
};

struct NumericReference {
    uint32_t value;
    uint8_t code;
};

// The codes agree with those of the matching names above: 8364 and "euro" both give 0x80. Change
// the two tables together, or the numeric and named forms of a character will decode differently.
const NumericReference kNumericReferences[] = {
    {8482, 0x99}, {338, 0x8C}, {339, 0x9C}, {352, 0x8A}, {353, 0x9A}, {376, 0x9F}, {710, 0x88},
    {732, 0x98}, {8194, 32}, {8195, 32}, {8201, 32}, {8204, 32}, {8205, 32}, {8206, 32},
    {8207, 32}, {8211, 0x96}, {8212, 0x97}, {8216, 0x91}, {8217, 0x92}, {8218, 0x82}, {8220, 0x93},
    {8221, 0x94}, {8222, 0x84}, {8224, 0x86}, {8225, 0x87}, {8230, 0x85}, {8240, 0x89}, {8249, 0x8B},
    {8250, 0x9B}, {8364, 0x80},
};

// Independent of kNamedEntities: "brkbar" is kept although htmlEntityCode does not know it, and
// "euro" decodes but is not kept. Case variants need entries of their own because names are
// compared exactly. The search does not depend on the order.
const char *const kKeptNames[] = {
    "AElig", "Aacute", "Acirc", "Aelig", "Agrave", "Aring", "Atilde", "Auml", "Ccedil", "Cedil", "Cent",
    "Copy", "Curren", "ETH", "Eacute", "Ecirc", "Egrave", "Eth", "Euml", "Iacute", "Icirc", "Iexcl",
    "Igrave", "Iquest", "Iuml", "OElig", "Oacute", "Ocirc", "Oelig", "Ograve", "Ordf", "Ordm", "Oslash",
    "Otilde", "Ouml", "THORN", "Thorn", "Uacute", "Ucirc", "Ugrave", "Uml", "Utilde", "Uuml", "Yacute",
    "Yen", "Yuml", "aElig", "aacute", "acirc", "acute", "aelig", "agrave", "amp", "apos", "aring",
    "atilde", "auml", "brkbar", "bull", "ccedil", "cedil", "cent", "copy", "curren", "deg", "divide",
    "eTH", "eacute", "ecirc", "egrave", "eth", "euml", "frac12", "frac14", "frac34", "gt", "hibar",
    "iacute", "icirc", "iexcl", "igrave", "iquest", "iuml", "laquo", "lt", "micro", "middot", "nbsp",
    "not", "ntilde", "oElig", "oacute", "ocirc", "oelig", "ograve", "ordf", "ordm", "oslash", "otilde",
    "ouml", "para", "plusmn", "pound", "quot", "raquo", "reg", "sect", "shy", "sup1", "sup2", "sup3",
    "szlig", "tHORN", "thorn", "tilde", "times", "trade", "uacute", "ucirc", "ugrave", "uml", "utilde",
    "uuml", "yacute", "yen", "yuml",
};

// The name need not be terminated, as len bounds it. The test of candidate[len] rejects mere
// prefixes: "am" with length 2 agrees with the start of "amp", but candidate[2] is 'p', so the
// result is false.
bool nameIs(const char *candidate, const char *name, uint32_t len)
{
    return std::strncmp(candidate, name, len) == 0 && candidate[len] == 0;
}

// Encoding writes the named form of every byte that has one, except the
// blank-like names, which are not a byte's own name.
struct EncodeTable {
    // Indexed by byte value; an empty string marks a byte without an entity name.
    std::array<std::string, 256> entities;
    EncodeTable()
    {
        // Skipping code 32 keeps an ordinary blank from being encoded as "&nbsp;". Should two
        // names share a code, the first one listed wins, so the order of kNamedEntities matters
        // here.
        for (const Entity &e : kNamedEntities)
            if (e.code != 32 && entities[e.code].empty())
                entities[e.code] = std::string("&") + e.name + ";";
    }
};

} // namespace

// Case matters: "Agrave" gives 0xC0 and "agrave" 0xE0, while "AMP" gives -1. A zero length matches
// nothing, since the table has no empty name.
int32_t htmlEntityCode(const char *name, uint32_t len)
{
    for (const Entity &e : kNamedEntities)
        if (nameIs(e.name, name, len))
            return e.code;
    return -1;
}

// The smallest value in the table is 338, so references such as 65 give -1 and are left to the
// caller.
int32_t htmlNumericReferenceCode(uint32_t value)
{
    for (const NumericReference &r : kNumericReferences)
        if (r.value == value)
            return r.code;
    return -1;
}

const char *htmlEntityForByte(uint8_t b)
{
    // Built on the first call and constant afterwards, so the returned pointers stay valid until
    // the program's static objects are destroyed. Initialization of a local static is thread-safe.
    static const EncodeTable table;
    const std::string &e = table.entities[b];
    return e.empty() ? nullptr : e.c_str();
}

bool isKeptMarkupEntity(const char *name, uint32_t len)
{
    for (const char *kept : kKeptNames)
        if (nameIs(kept, name, len))
            return true;
    return false;
}
