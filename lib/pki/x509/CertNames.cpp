#include "pki/x509/CertNames.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "pki/x509/CertDerParts.h"
#include "pki/x509/NameText.h"

namespace {

// 2.5.4.3 commonName and 1.2.840.113549.1.9.1 emailAddress.
const unsigned char kOidCommonName[] = {0x55, 0x04, 0x03};
const unsigned char kOidEmail[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01};

bool isOid(DerSlice oid, const unsigned char *want, uint32_t n) { return oid.n == n && std::memcmp(oid.p, want, n) == 0; }

// Letters, digits, '-' and '_' in dot-separated labels, at least two of them.
bool readsAsHostName(std::string_view cn)
{
    bool dot = false;
    char prev = '.';
    for (const char ch : cn) {
        const bool word = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                          ch == '-' || ch == '_';
        if (ch == '.' ? prev == '.' : !word)
            return false;
        dot = dot || ch == '.';
        prev = ch;
    }
    return dot && prev != '.';
}

std::optional<std::string> valueText(const Tlv &t, DerSlice value)
{
    return isStringValue(t, value) ? textOf(t.tag, value) : std::nullopt;
}

// A common name as OpenSSL reads it for a host name: without the NULs that
// end it; nothing when a NUL is left inside, or when it is no text.
std::optional<std::string> commonNameText(const Tlv &t, DerSlice value)
{
    std::optional<std::string> cn = valueText(t, value);
    while (cn && !cn->empty() && cn->back() == '\0')
        cn->pop_back();
    if (cn && cn->find('\0') != std::string::npos)
        cn.reset();
    return cn;
}

} // namespace

bool commonNamesAreText(DerSlice subject)
{
    bool text = true;
    const bool ok = forEachNameAttribute(subject, [&](DerSlice oid, DerSlice value, const Tlv &t) {
        if (isOid(oid, kOidCommonName, sizeof kOidCommonName)) {
            const std::optional<std::string> cn = valueText(t, value);
            text = text && cn && cn->find('\0') == std::string::npos;
        }
    });
    return ok && text;
}

bool CertNames::read(const CertDerParts &parts, DerSlice san, bool leaf)
{
    subject = parts.subject;
    altNames.clear();
    subjectEmails.clear();
    hostCommonNames.clear();
    if (san.p) {
        DerCursor c{san.p, san.n};
        DerSlice names;
        if (!c.takeContent(0, 16, names) || c.n != 0 || !readGeneralNames(names, generalname::Use::AltName, altNames))
            return false;
    }
    // The attributes matched as names must hold text; any other value is
    // only carried. An email is taken only as an IA5String, as OpenSSL takes
    // it; a common name is read as its characters.
    std::vector<std::string> commonNames;
    bool emailsRead = true, commonNamesRead = true;
    const bool ok = forEachNameAttribute(subject, [&](DerSlice oid, DerSlice value, const Tlv &t) {
        const bool text = isStringValue(t, value);
        if (isOid(oid, kOidEmail, sizeof kOidEmail)) {
            emailsRead = emailsRead && text && t.tag == 22;
            subjectEmails.push_back(value);
        } else if (isOid(oid, kOidCommonName, sizeof kOidCommonName)) {
            std::optional<std::string> cn = commonNameText(t, value);
            commonNamesRead = commonNamesRead && cn;
            if (cn && readsAsHostName(*cn))
                commonNames.push_back(std::move(*cn));
        }
    });
    if (!ok || !emailsRead)
        return false;
    bool hasDns = false;
    for (const GeneralNameRef &g : altNames)
        hasDns = hasDns || g.tag == generalname::kDns;
    if (leaf && !hasDns) {
        if (!commonNamesRead)
            return false;
        hostCommonNames = commonNames;
    }
    return true;
}
