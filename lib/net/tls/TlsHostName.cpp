#include "net/tls/TlsHostName.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/asn1/DerCursor.h"
#include "pki/x509/CertDerParts.h"
#include "pki/x509/CertNames.h"
#include "pki/x509/ZandrelX509.h"

namespace {

constexpr uint8_t kContext = 2;
constexpr uint32_t kTagSequence = 16;
constexpr uint32_t kGeneralDnsName = 2;
constexpr uint32_t kGeneralIpAddress = 7;

std::string lower(const char *s, size_t n)
{
    std::string out(s, n);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The host without one trailing dot, lower-cased.
std::string canonical(const char *host)
{
    size_t n = std::strlen(host);
    if (n > 0 && host[n - 1] == '.')
        --n;
    return lower(host, n);
}

// The address bytes of an IP literal (4 or 16), or 0 for a name.
int ipLiteral(const char *host, unsigned char out[16])
{
    std::string h(host);
    if (h.size() > 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    if (inet_pton(AF_INET, h.c_str(), out) == 1)
        return 4;
    if (inet_pton(AF_INET6, h.c_str(), out) == 1)
        return 16;
    return 0;
}

struct SanScan {
    bool anyDns = false;
    bool matched = false;
};

// Walks the GeneralNames of the subjectAltName: dNSName entries against a
// name, iPAddress entries against an address. False when the extension is
// present but cannot be read.
bool scanAltNames(ZandrelX509 &cert, const std::string &name, const unsigned char *ip, int ipLen, SanScan &scan,
                  LogBase &log)
{
    DataBuffer ext;
    LogNull quiet;
    if (!cert.getExtensionDer("2.5.29.17", ext, quiet))
        return true;
    DerCursor c{ext.getData(), ext.getSize()};
    if (!c.enter(0, kTagSequence)) {
        log.logError("The certificate's subjectAltName cannot be read.");
        return false;
    }
    while (c.n > 0) {
        DerSlice whole;
        Tlv t;
        if (!c.take(whole, t)) {
            log.logError("The certificate's subjectAltName cannot be read.");
            return false;
        }
        if (t.tagClass != kContext || t.constructed)
            continue;
        const unsigned char *v = whole.p + t.headerLen;
        if (t.tag == kGeneralDnsName) {
            scan.anyDns = true;
            const std::string pattern(reinterpret_cast<const char *>(v), t.dataLen);
            if (!ipLen && pattern.find('\0') == std::string::npos &&
                TlsHostName::dnsNameMatches(pattern.c_str(), name.c_str()))
                scan.matched = true;
        } else if (t.tag == kGeneralIpAddress && ipLen && t.dataLen == uint32_t(ipLen) &&
                   std::memcmp(v, ip, size_t(ipLen)) == 0) {
            scan.matched = true;
        }
    }
    return true;
}

// A CN read through a C string would end at a NUL it holds: such a CN,
// or one that is no text, names no host.
bool commonNamesAreHostText(ZandrelX509 &cert)
{
    DataBuffer der;
    cert.getDer(der);
    CertDerParts parts;
    return parts.split(der.getData(), der.getSize()) && commonNamesAreText(parts.subject);
}

} // namespace

bool TlsHostName::dnsNameMatches(const char *pattern, const char *host)
{
    const std::string p = canonical(pattern), h = canonical(host);
    if (p.empty() || h.empty())
        return false;
    if (p.compare(0, 2, "*.") != 0)
        return p == h && p.find('*') == std::string::npos;
    // "*.a.test": the wildcard stands for one whole label of a host below at
    // least two more labels, and nowhere else.
    const std::string rest = p.substr(1);
    if (rest.find('*') != std::string::npos || std::count(rest.begin(), rest.end(), '.') < 2)
        return false;
    const size_t dot = h.find('.');
    return dot != std::string::npos && dot > 0 && h.compare(dot, std::string::npos, rest) == 0;
}

bool TlsHostName::certMatchesHost(ZandrelX509 &cert, const char *host, LogBase &log)
{
    LogContextExitor ctx(&log, "checkHostName");
    if (!host || !*host) {
        log.logError("No host name to check the certificate against.");
        return false;
    }
    unsigned char ip[16];
    const int ipLen = ipLiteral(host, ip);
    const std::string name = canonical(host);
    SanScan scan;
    if (!scanAltNames(cert, name, ip, ipLen, scan, log))
        return false;
    if (!scan.matched && !scan.anyDns && !ipLen) {
        XString cn;
        LogNull quiet;
        if (cert.getSubjectCN(cn, quiet) && commonNamesAreHostText(cert) && dnsNameMatches(cn.getUtf8(), name.c_str()))
            scan.matched = true;
    }
    if (!scan.matched) {
        log.logError("The server certificate does not match the host name.");
        log.logData("hostName", host);
    }
    return scan.matched;
}
