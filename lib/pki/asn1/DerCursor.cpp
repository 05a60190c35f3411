#include "pki/asn1/DerCursor.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "pki/asn1/Der.h"

bool DerSlice::equals(const DerSlice &o) const { return n == o.n && p && o.p && std::memcmp(p, o.p, n) == 0; }

bool readTlv(const unsigned char *p, uint32_t n, Tlv &t)
{
    LogNull quiet;
    bool indefinite = false, eoc = false;
    uint32_t counter = 0;
    if (!p || n == 0 ||
        !Der::parseAsnHeader(p, n, t.tag, t.tagClass, t.constructed, t.dataLen, t.headerLen, indefinite, eoc,
                             counter, quiet))
        return false;
    return !indefinite && !eoc && t.headerLen <= n && t.dataLen <= n - t.headerLen;
}

bool DerCursor::take(DerSlice &whole, Tlv &t)
{
    if (!peek(t))
        return false;
    whole.p = p;
    whole.n = t.headerLen + t.dataLen;
    p += whole.n;
    n -= whole.n;
    return true;
}

bool DerCursor::takeContent(uint8_t cls, uint32_t tag, DerSlice &content)
{
    Tlv t;
    DerSlice whole;
    if (!peek(t) || t.tagClass != cls || t.tag != tag || !take(whole, t))
        return false;
    content.p = whole.p + t.headerLen;
    content.n = t.dataLen;
    return true;
}

bool DerCursor::takeConstructed(uint8_t cls, uint32_t tag, DerSlice &content)
{
    Tlv t;
    return peek(t) && t.constructed && takeContent(cls, tag, content);
}

bool DerCursor::enter(uint8_t cls, uint32_t tag)
{
    Tlv t;
    if (!peek(t) || t.tagClass != cls || t.tag != tag || !t.constructed)
        return false;
    p += t.headerLen;
    n = t.dataLen;
    return true;
}

bool DerCursor::skip()
{
    DerSlice s;
    Tlv t;
    return take(s, t);
}

bool DerCursor::at(uint8_t cls, uint32_t tag) const
{
    Tlv t;
    return peek(t) && t.tagClass == cls && t.tag == tag;
}
