#include "pki/x509/NameDecoding.h"

namespace {

// The next element as an OBJECT IDENTIFIER that decodes.
bool takeOid(DerCursor &c)
{
    Tlv t;
    DerSlice oid;
    return c.peek(t) && !t.constructed && c.takeContent(0, 6, oid) && oidDecodes(oid);
}

// One attribute: { type OBJECT IDENTIFIER, value ANY } and nothing more.
bool attributeDecodes(DerSlice atv)
{
    DerCursor c{atv.p, atv.n};
    DerSlice value;
    Tlv t;
    return takeOid(c) && c.take(value, t) && isAttributeValue(t, DerSlice{value.p + t.headerLen, t.dataLen}) &&
           c.n == 0;
}

// An RDN's SET content: one attribute at least.
bool rdnDecodes(DerSlice set)
{
    DerCursor c{set.p, set.n};
    if (c.n == 0)
        return false;
    while (c.n > 0) {
        DerSlice atv;
        if (!c.takeConstructed(0, 16, atv) || !attributeDecodes(atv))
            return false;
    }
    return true;
}

// rfc822Name, dNSName and URI are IA5String: seven-bit characters.
bool isIa5(DerSlice s)
{
    for (uint32_t i = 0; i < s.n; ++i)
        if (s.p[i] & 0x80)
            return false;
    return true;
}

// Whether the content holds exactly one element (given back with its header).
bool holdsOne(DerSlice content, DerSlice &element, Tlv &t)
{
    DerCursor c{content.p, content.n};
    return c.take(element, t) && c.n == 0;
}

// A non-empty run of elements, each within the content.
bool elementsDecode(DerSlice content)
{
    DerCursor c{content.p, content.n};
    if (c.n == 0)
        return false;
    while (c.n > 0)
        if (!c.skip())
            return false;
    return true;
}

// otherName: { type-id OBJECT IDENTIFIER, value [0] EXPLICIT ANY }.
bool otherNameDecodes(DerSlice content)
{
    DerCursor c{content.p, content.n};
    DerSlice value, inner;
    Tlv t;
    return takeOid(c) && c.takeConstructed(2, 0, value) && c.n == 0 && holdsOne(value, inner, t);
}

// ediPartyName: { nameAssigner [0] DirectoryString OPTIONAL, partyName [1] DirectoryString },
// each tag explicit (the CHOICE it holds cannot be tagged implicitly).
bool ediPartyDecodes(DerSlice content)
{
    DerCursor c{content.p, content.n};
    for (uint32_t tag : {0u, 1u}) {
        DerSlice held, value;
        Tlv t;
        if (tag == 0 && !c.at(2, 0))
            continue;
        if (!c.takeConstructed(2, tag, held) || !holdsOne(held, value, t) ||
            !isStringValue(t, DerSlice{value.p + t.headerLen, t.dataLen}))
            return false;
    }
    return c.n == 0;
}

// Whether the content of a GeneralName of that tag decodes whole as its form.
bool generalNameDecodes(const Tlv &t, DerSlice content, generalname::Use use)
{
    using namespace generalname;
    switch (t.tag) {
    case kOther:
        return t.constructed && otherNameDecodes(content);
    case kRfc822:
    case kDns:
    case kUri:
        return !t.constructed && isIa5(content);
    case kX400: // [3] implicit over the ORAddress SEQUENCE
        return t.constructed && elementsDecode(content);
    case kDirectory: {
        DerSlice name;
        Tlv inner;
        std::vector<DerSlice> rdns;
        return t.constructed && holdsOne(content, name, inner) && readRdns(name, rdns);
    }
    case kEdiParty:
        return t.constructed && ediPartyDecodes(content);
    case kIp:
        return !t.constructed && (use == Use::AltName ? content.n == 4 || content.n == 16
                                                      : content.n == 8 || content.n == 32);
    case kRegisteredId:
        return !t.constructed && oidDecodes(content);
    default:
        return false;
    }
}

} // namespace

bool readRdns(DerSlice name, std::vector<DerSlice> &out)
{
    DerCursor c{name.p, name.n};
    DerSlice rdns;
    if (!c.takeConstructed(0, 16, rdns) || c.n != 0)
        return false;
    DerCursor sets{rdns.p, rdns.n};
    while (sets.n > 0) {
        DerSlice set;
        if (!sets.takeConstructed(0, 17, set) || !rdnDecodes(set))
            return false;
        out.push_back(set);
    }
    return true;
}

bool readGeneralNames(DerSlice content, generalname::Use use, std::vector<GeneralNameRef> &out)
{
    DerCursor c{content.p, content.n};
    while (c.n > 0) {
        DerSlice whole;
        Tlv t;
        if (!c.take(whole, t) || t.tagClass != 2)
            return false;
        GeneralNameRef g{t.tag, DerSlice{whole.p + t.headerLen, t.dataLen}};
        if (!generalNameDecodes(t, g.value, use))
            return false;
        if (t.tag == generalname::kDirectory) {
            // [4] is explicit: the reference is to the Name element whole.
            DerCursor inner{g.value.p, g.value.n};
            Tlv name;
            inner.take(g.value, name);
        }
        out.push_back(g);
    }
    return true;
}
