#include "pki/x509/AttributeValue.h"

#include <optional>

#include "pki/asn1/Der.h"
#include "pki/x509/NameText.h"

namespace {

// For the string types an attribute of a Name is written in (BIT STRING for
// x500UniqueIdentifier): whether the content is one its type allows, a type
// read as text holding only its characters; nothing for the other universal
// tags.
std::optional<bool> stringContentFits(uint32_t tag, DerSlice content)
{
    if (isTextType(tag))
        return textOf(tag, content).has_value();
    switch (tag) {
    case 3: // BIT STRING: the unused-bits count, then the bits
        return content.n > 0 && content.p[0] < 8 && (content.n > 1 || content.p[0] == 0);
    case 18: // NumericString
    case 21: // VideotexString
    case 25: // GraphicString
    case 27: // GeneralString
        return true;
    default:
        return std::nullopt;
    }
}

// INTEGER and ENUMERATED: two's complement in as few octets as hold the value.
bool integerMinimal(DerSlice c)
{
    if (c.n < 2)
        return c.n == 1;
    const bool padded = (c.p[0] == 0x00 && !(c.p[1] & 0x80)) || (c.p[0] == 0xff && (c.p[1] & 0x80));
    return !padded;
}

bool allDigits(const unsigned char *p, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

int twoDigits(const unsigned char *p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// UTCTime YYMMDDHHMMSSZ, GeneralizedTime YYYYMMDDHHMMSS[.f]Z: DER writes the
// seconds and the Z, and a fraction only when it is not zero, with no
// trailing zero.
bool timeWellFormed(uint32_t tag, DerSlice c)
{
    const uint32_t year = tag == 23 ? 2 : 4, whole = year + 10;
    if (c.n < whole + 1 || c.p[c.n - 1] != 'Z' || !allDigits(c.p, whole))
        return false;
    const unsigned char *f = c.p + year;
    const int month = twoDigits(f), day = twoDigits(f + 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || twoDigits(f + 4) > 23 || twoDigits(f + 6) > 59 ||
        twoDigits(f + 8) > 59)
        return false;
    const uint32_t fraction = c.n - whole - 1;
    return fraction == 0 || (tag == 24 && fraction > 1 && c.p[whole] == '.' &&
                             allDigits(c.p + whole + 1, fraction - 1) && c.p[c.n - 2] != '0');
}

// A primitive of a universal type with the content DER gives its type; the
// types with no rule here (REAL, the reserved and unassigned tags) and those
// always constructed are refused.
bool universalPrimitiveDer(uint32_t tag, DerSlice c)
{
    if (const std::optional<bool> fits = stringContentFits(tag, c))
        return *fits;
    switch (tag) {
    case 1: // BOOLEAN: FF or 00
        return c.n == 1 && (c.p[0] == 0x00 || c.p[0] == 0xff);
    case 2:  // INTEGER
    case 10: // ENUMERATED
        return integerMinimal(c);
    case 4: // OCTET STRING
    case 7: // ObjectDescriptor, a GraphicString
        return true;
    case 5: // NULL
        return c.n == 0;
    case 6:  // OBJECT IDENTIFIER
    case 13: // RELATIVE-OID
        return oidDecodes(c);
    case 23: // UTCTime
    case 24: // GeneralizedTime
        return timeWellFormed(tag, c);
    default:
        return false;
    }
}

// The universal types written constructed: EXTERNAL, EMBEDDED PDV, SEQUENCE,
// SET and CHARACTER STRING.
bool constructedType(uint32_t tag) { return tag == 8 || tag == 11 || tag == 16 || tag == 17 || tag == 29; }

bool elementWellFormed(const Tlv &t, DerSlice content, int depth);

// A constructed content at that depth: a run of well-formed elements, no
// deeper than the decoder of certificates goes.
bool contentWellFormed(DerSlice content, int depth)
{
    if (depth == Der::kMaxDepth)
        return false;
    DerCursor c{content.p, content.n};
    while (c.n > 0) {
        DerSlice e;
        Tlv et;
        if (!c.take(e, et) || !elementWellFormed(et, DerSlice{e.p + et.headerLen, et.dataLen}, depth + 1))
            return false;
    }
    return true;
}

// One element as DER writes it: a universal type in its form and with the
// content its type allows; of another class, a primitive as it is (its type
// is not known here) and a constructed one holding such elements.
bool elementWellFormed(const Tlv &t, DerSlice content, int depth)
{
    if (t.constructed)
        return (t.tagClass != 0 || constructedType(t.tag)) && contentWellFormed(content, depth);
    return t.tagClass != 0 || universalPrimitiveDer(t.tag, content);
}

} // namespace

bool oidDecodes(DerSlice oid)
{
    if (oid.n == 0 || (oid.p[oid.n - 1] & 0x80))
        return false;
    for (uint32_t i = 0; i < oid.n; ++i)
        if (oid.p[i] == 0x80 && (i == 0 || !(oid.p[i - 1] & 0x80)))
            return false;
    return true;
}

bool isStringValue(const Tlv &t, DerSlice content)
{
    return t.tagClass == 0 && !t.constructed && stringContentFits(t.tag, content).value_or(false);
}

bool isAttributeValue(const Tlv &t, DerSlice content)
{
    return isStringValue(t, content) ||
           (t.tagClass == 0 && (t.tag == 16 || t.tag == 17) && elementWellFormed(t, content, 0));
}
