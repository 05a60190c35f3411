#include "pki/capi/DerFields.h"

#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "os/time/CalendarMath.h"
#include "pki/asn1/Oid.h"

namespace capi {

namespace {

int digits(const unsigned char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

FILETIME fileTimeOfUnix(int64_t seconds)
{
    const uint64_t v = uint64_t((seconds + 11644473600LL) * 10000000LL);
    return FILETIME{DWORD(v), DWORD(v >> 32)};
}

} // namespace

bool oidText(const DerSlice &content, std::string &out)
{
    StringBuffer sb;
    if (!oidcodec::contentToText(content.p, content.n, sb))
        return false;
    out = sb.getString();
    return true;
}

int64_t fileTimeTicks(const FILETIME &ft) { return int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime); }

FILETIME fileTimeNow() { return fileTimeOfUnix(Psdk::currentUnixTime()); }

bool readTime(DerCursor &c, FILETIME &ft)
{
    Tlv t;
    DerSlice s;
    if (!c.peek(t) || (t.tag != 23 && t.tag != 24) || !c.takeContent(0, t.tag, s))
        return false;
    const int yearDigits = t.tag == 23 ? 2 : 4;
    if (s.n < uint32_t(yearDigits + 10) || s.p[s.n - 1] != 'Z')
        return false;
    int year = digits(s.p, yearDigits);
    if (t.tag == 23)
        year += year < 50 ? 2000 : 1900;
    const unsigned char *r = s.p + yearDigits;
    const int mon = digits(r, 2), day = digits(r + 2, 2), h = digits(r + 4, 2), mi = digits(r + 6, 2),
              sec = digits(r + 8, 2);
    if (year < 0 || mon < 1 || mon > 12 || day < 1 || day > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 ||
        sec > 60)
        return false;
    ft = fileTimeOfUnix(calendar::daysFromCivil(year, mon, day) * 86400 + h * 3600 + mi * 60 + sec);
    return true;
}

bool readExtensionList(DerCursor c, std::vector<std::string> &oids, std::vector<CERT_EXTENSION> &exts)
{
    std::vector<DerSlice> values;
    std::vector<bool> critical;
    while (c.n > 0) {
        DerSlice whole, o, crit, v;
        Tlv t;
        if (!c.peek(t) || t.tag != 16 || !c.take(whole, t))
            return false;
        DerCursor e{whole.p + t.headerLen, t.dataLen};
        std::string oid;
        if (!e.takeContent(0, 6, o) || !oidText(o, oid))
            return false;
        const bool hasCrit = e.takeContent(0, 1, crit);
        if (!e.takeContent(0, 4, v))
            return false;
        oids.push_back(oid);
        values.push_back(v);
        critical.push_back(hasCrit && crit.n == 1 && crit.p[0] != 0);
    }
    exts.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        exts[i].pszObjId = oids[i].data();
        exts[i].fCritical = critical[i];
        exts[i].Value.cbData = values[i].n;
        exts[i].Value.pbData = values[i].n ? const_cast<BYTE *>(values[i].p) : nullptr;
    }
    return true;
}

} // namespace capi
