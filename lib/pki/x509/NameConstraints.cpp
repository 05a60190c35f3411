#include "pki/x509/NameConstraints.h"

#include <cstring>
#include <optional>
#include <string>

#include "pki/x509/NameText.h"

namespace {

using namespace generalname;

char lower(unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool sameText(const unsigned char *a, const unsigned char *b, uint32_t n, bool foldCase)
{
    for (uint32_t i = 0; i < n; ++i)
        if (foldCase ? lower(a[i]) != lower(b[i]) : a[i] != b[i])
            return false;
    return true;
}

bool endsWith(DerSlice name, DerSlice tail)
{
    return name.n >= tail.n && sameText(name.p + name.n - tail.n, tail.p, tail.n, true);
}

// "example.com" holds itself and every name below it; ".example.com" only
// the names below it.
bool domainWithin(DerSlice name, DerSlice base)
{
    if (base.n == 0)
        return true;
    if (base.p[0] == '.')
        return name.n > base.n && endsWith(name, base);
    if (name.n == base.n)
        return sameText(name.p, base.p, base.n, true);
    return name.n > base.n && endsWith(name, base) && name.p[name.n - base.n - 1] == '.';
}

bool dnsWithin(DerSlice name, DerSlice base)
{
    // A trailing dot names the same host.
    if (name.n > 0 && name.p[name.n - 1] == '.')
        --name.n;
    return domainWithin(name, base);
}

const unsigned char *atSign(DerSlice s) { return static_cast<const unsigned char *>(std::memchr(s.p, '@', s.n)); }

// A mailbox base names one mailbox (its local part exact); a host base every
// mailbox at that host; a ".host" base every mailbox at a host below it.
NameCheck emailWithin(DerSlice name, DerSlice base, bool &within)
{
    const unsigned char *at = atSign(name);
    if (!at)
        return NameCheck::Malformed;
    const DerSlice host{at + 1, uint32_t(name.p + name.n - at - 1)};
    if (const unsigned char *baseAt = atSign(base)) {
        const uint32_t local = uint32_t(at - name.p);
        const DerSlice baseHost{baseAt + 1, uint32_t(base.p + base.n - baseAt - 1)};
        within = local == uint32_t(baseAt - base.p) && sameText(name.p, base.p, local, false) &&
                 host.n == baseHost.n && sameText(host.p, baseHost.p, host.n, true);
    } else if (base.n > 0 && base.p[0] == '.') {
        within = host.n > base.n && endsWith(host, base);
    } else {
        within = host.n == base.n && sameText(host.p, base.p, base.n, true);
    }
    return NameCheck::Ok;
}

// base: an address and its mask, each as long as the name.
bool ipWithin(DerSlice name, DerSlice base)
{
    if (base.n != 2 * name.n)
        return false;
    for (uint32_t i = 0; i < name.n; ++i)
        if ((name.p[i] ^ base.p[i]) & base.p[name.n + i])
            return false;
    return true;
}

// Lower case, no spaces at either end, runs of spaces as one.
std::string folded(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(lower(static_cast<unsigned char>(c)));
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// A value of a string type read as text, folded; nothing for any other value.
std::optional<std::string> foldedText(const Tlv &t, DerSlice v)
{
    if (t.tagClass != 0 || t.constructed)
        return std::nullopt;
    const std::optional<std::string> text = textOf(t.tag, v);
    return text ? std::optional<std::string>(folded(*text)) : std::nullopt;
}

// Values of the types read as text compare as Unicode, folded, whatever type
// each is written in; any other value (a NumericString, a postalAddress
// SEQUENCE) is the same only in class, form, tag and content bytes. A string
// against a value that is no string: nothing, as no comparison tells whether
// they name the same.
std::optional<bool> sameValue(DerSlice a, const Tlv &ta, DerSlice b, const Tlv &tb)
{
    if (isStringValue(ta, a) != isStringValue(tb, b))
        return std::nullopt;
    const std::optional<std::string> textA = foldedText(ta, a), textB = foldedText(tb, b);
    if (textA && textB)
        return *textA == *textB;
    return ta.tag == tb.tag && ta.tagClass == tb.tagClass && ta.constructed == tb.constructed && a.n == b.n &&
           sameText(a.p, b.p, a.n, false);
}

// Two RDNs with the same attributes in the same order; nothing when a value
// pair cannot be compared.
std::optional<bool> sameRdn(DerSlice a, DerSlice b)
{
    DerCursor x{a.p, a.n}, y{b.p, b.n};
    while (x.n > 0 && y.n > 0) {
        DerSlice atvA, atvB, oidA, oidB, valA, valB;
        Tlv ta, tb;
        if (!x.takeContent(0, 16, atvA) || !y.takeContent(0, 16, atvB))
            return false;
        DerCursor ca{atvA.p, atvA.n}, cb{atvB.p, atvB.n};
        if (!ca.takeContent(0, 6, oidA) || !cb.takeContent(0, 6, oidB) || !oidA.equals(oidB) ||
            !ca.take(valA, ta) || !cb.take(valB, tb))
            return false;
        const std::optional<bool> same = sameValue(DerSlice{valA.p + ta.headerLen, ta.dataLen}, ta,
                                                   DerSlice{valB.p + tb.headerLen, tb.dataLen}, tb);
        if (same != true)
            return same;
    }
    return x.n == 0 && y.n == 0;
}

// A Name lies within a base Name when the base's RDNs begin it.
NameCheck directoryWithin(DerSlice name, DerSlice base, bool &within)
{
    std::vector<DerSlice> rdns, baseRdns;
    if (!readRdns(name, rdns) || !readRdns(base, baseRdns))
        return NameCheck::Malformed;
    within = baseRdns.size() <= rdns.size();
    for (size_t i = 0; within && i < baseRdns.size(); ++i) {
        const std::optional<bool> same = sameRdn(rdns[i], baseRdns[i]);
        if (!same)
            return NameCheck::Malformed;
        within = *same;
    }
    return NameCheck::Ok;
}

NameCheck within(uint32_t tag, DerSlice name, DerSlice base, bool &result)
{
    result = false;
    switch (tag) {
    case kDns:
        result = dnsWithin(name, base);
        return NameCheck::Ok;
    case kRfc822:
        return emailWithin(name, base, result);
    case kIp: // both lengths checked as the names were read
        result = ipWithin(name, base);
        return NameCheck::Ok;
    default:
        return directoryWithin(name, base, result);
    }
}

bool processed(uint32_t tag) { return tag == kDns || tag == kRfc822 || tag == kIp || tag == kDirectory; }

// What follows a subtree's base: minimum [0] and maximum [1], each an
// INTEGER's content, and nothing else. ranged: whether either is there.
bool readRange(DerCursor s, bool &ranged)
{
    for (uint32_t tag : {0u, 1u}) {
        Tlv t;
        DerSlice v;
        if (!s.at(2, tag))
            continue;
        if (!s.peek(t) || t.constructed || !s.takeContent(2, tag, v) || v.n == 0)
            return false;
        ranged = true;
    }
    return s.n == 0;
}

// GeneralSubtrees: SEQUENCE OF { base GeneralName, minimum [0] DEFAULT 0, maximum [1] OPTIONAL }.
// False when one does not decode; every base is read, processed here or not,
// so that a subtree that cannot be read is never passed over.
bool readSubtrees(DerCursor &c, uint32_t tag, std::vector<GeneralNameRef> &out, bool &unsupported)
{
    if (!c.at(2, tag))
        return true;
    DerSlice list;
    if (!c.takeConstructed(2, tag, list) || list.n == 0)
        return false;
    DerCursor subtrees{list.p, list.n};
    while (subtrees.n > 0) {
        DerSlice subtree, base;
        Tlv bt;
        if (!subtrees.takeConstructed(0, 16, subtree))
            return false;
        DerCursor s{subtree.p, subtree.n};
        bool ranged = false;
        if (!s.take(base, bt) || !readGeneralNames(base, Use::Subtree, out) || !readRange(s, ranged))
            return false;
        // RFC 5280: minimum is always zero and maximum absent; anything else cannot be honoured.
        unsupported = unsupported || ranged || !processed(out.back().tag);
    }
    return true;
}

} // namespace

NameCheck NameConstraints::parse(DerSlice value)
{
    m_permitted.clear();
    m_excluded.clear();
    DerCursor outer{value.p, value.n};
    DerSlice content;
    if (!outer.takeConstructed(0, 16, content) || outer.n != 0)
        return NameCheck::Malformed;
    DerCursor c{content.p, content.n};
    bool unsupported = false;
    if (!readSubtrees(c, 0, m_permitted, unsupported) || !readSubtrees(c, 1, m_excluded, unsupported) || c.n != 0)
        return NameCheck::Malformed;
    return unsupported ? NameCheck::Unsupported : NameCheck::Ok;
}

NameCheck NameConstraints::checkOne(uint32_t tag, DerSlice name) const
{
    bool anyPermitted = false, permitted = false;
    for (const GeneralNameRef &p : m_permitted) {
        if (p.tag != tag)
            continue;
        anyPermitted = true;
        bool in = false;
        if (NameCheck r = within(tag, name, p.value, in); r != NameCheck::Ok)
            return r;
        permitted = permitted || in;
    }
    if (anyPermitted && !permitted)
        return NameCheck::NotPermitted;
    for (const GeneralNameRef &e : m_excluded) {
        if (e.tag != tag)
            continue;
        bool in = false;
        if (NameCheck r = within(tag, name, e.value, in); r != NameCheck::Ok)
            return r;
        if (in)
            return NameCheck::Excluded;
    }
    return NameCheck::Ok;
}

NameCheck NameConstraints::check(const CertNames &names) const
{
    if (m_permitted.empty() && m_excluded.empty())
        return NameCheck::Ok;
    // An empty subject is no name to constrain.
    DerCursor subject{names.subject.p, names.subject.n};
    DerSlice rdns;
    NameCheck r = subject.takeContent(0, 16, rdns) && rdns.n == 0 ? NameCheck::Ok
                                                                   : checkOne(kDirectory, names.subject);
    for (const GeneralNameRef &g : names.altNames)
        if (r == NameCheck::Ok && processed(g.tag))
            r = checkOne(g.tag, g.value);
    for (DerSlice email : names.subjectEmails)
        if (r == NameCheck::Ok)
            r = checkOne(kRfc822, email);
    for (const std::string &cn : names.hostCommonNames)
        if (r == NameCheck::Ok)
            r = checkOne(kDns, DerSlice{reinterpret_cast<const unsigned char *>(cn.data()), uint32_t(cn.size())});
    return r;
}
