// The searches of a CertificateStore: each walks the store from its first
// certificate and stops at the first match, whose context the result takes over.
#include <cstring>
#include <functional>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/capi/CertificateStore.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/MsCertificate.h"

using namespace capi;

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

using Match = std::function<bool(PCCERT_CONTEXT)>;

// The first context that matches (owned by the caller), or null.
PCCERT_CONTEXT firstMatch(HCERTSTORE store, const Match &match)
{
    if (!store)
        return nullptr;
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(store, nullptr); c; c = CertEnumCertificatesInStore(store, c))
        if (match(c))
            return c;
    return nullptr;
}

bool inPass(PCCERT_CONTEXT c, bool otherPass) { return MsCertificate::isOutsideValidity(c) == otherPass; }

bool usableForEmail(PCCERT_CONTEXT c)
{
    bool hasEku = false, email = false;
    MsCertificate::emailProtectionEkuOfContext(c, hasEku, email);
    return !hasEku || email;
}

void subjectWithComma(PCCERT_CONTEXT c, XString &out)
{
    MsCertificate::subjectDnOfContext(c, out);
    out.appendUtf8(",");
}

void trimmedRfc822(PCCERT_CONTEXT c, XString &out)
{
    MsCertificate::rfc822NameOfContext(c, out);
    out.trim();
}

bool serialMatches(PCCERT_CONTEXT c, const char *serialHex, LogBase &log)
{
    StringBuffer serial;
    MsCertificate::serialHexOfContext(c, serial);
    if (!serial.equalsIgnoreCase(serialHex ? serialHex : ""))
        return false;
    if (log.m_verboseLogging)
        log.logInfo("Found certificate with matching serial number!");
    return true;
}

} // namespace

MsCertificate *CertificateStore::findCertBySerialAndIssuerCN(const char *serialHex, const char *issuer, LogBase &log)
{
    if (!m_hStore || !issuer)
        return nullptr;
    const std::string given = issuer;
    if (given.find("CN=") != std::string::npos || given.find("OU=") != std::string::npos)
        return findCertBySerialAndIssuerDN(serialHex, issuer, log);
    LogContextExitor ctx(log, "findCertBySerialAndIssuerCN", log.m_verboseLogging);
    const std::string plain = "CN=" + given + ",", quoted = "CN=\"" + given + "\"";
    MsCertificate *found = wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        XString dn;
        if (!serialMatches(c, serialHex, log))
            return false;
        MsCertificate::issuerDnOfContext(c, dn);
        dn.appendUtf8(",");
        if (log.m_verboseLogging)
            log.logDataXString("IssuerDN", dn);
        return dn.containsSubstringUtf8(plain.c_str()) || dn.containsSubstringUtf8(quoted.c_str());
    }));
    if (found && log.m_verboseLogging)
        log.logInfo("Found matching certificate.");
    return found;
}

MsCertificate *CertificateStore::findCertBySerialAndIssuerDN(const char *serialHex, const char *issuerDn, LogBase &log)
{
    if (!m_hStore || !issuerDn)
        return nullptr;
    LogContextExitor ctx(log, "findCertBySerialAndIssuerDN", log.m_verboseLogging);
    XString want;
    want.appendUtf8(issuerDn);
    want.trim();
    MsCertificate *found = wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        XString dn;
        if (!serialMatches(c, serialHex, log))
            return false;
        MsCertificate::issuerDnOfContext(c, dn);
        if (log.m_verboseLogging)
            log.logDataXString("IssuerDN", dn);
        return dn.equalsIgnoreCaseUtf8(want.getUtf8());
    }));
    if (found && log.m_verboseLogging)
        log.logInfo("Found matching certificate.");
    return found;
}

MsCertificate *CertificateStore::findBySerialNumber(const char *serialHex)
{
    return wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        XString serial;
        MsCertificate::serialHexOfContext(c, serial);
        return serial.equalsIgnoreCaseAnsi(serialHex ? serialHex : "");
    }));
}

MsCertificate *CertificateStore::findBySubjectUniqueId(const unsigned char *bytes, uint32_t n)
{
    if (!bytes || n == 0)
        return nullptr;
    return wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        const CRYPT_BIT_BLOB &id = c->pCertInfo->SubjectUniqueId;
        return id.cbData == n && std::memcmp(id.pbData, bytes, n) == 0;
    }));
}

MsCertificate *CertificateStore::findBySha1Thumbprint(const char *thumbprintHex)
{
    StringBuffer want;
    want.append(thumbprintHex ? thumbprintHex : "");
    want.prependZeroIfOdd();
    return wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        DataBuffer thumb;
        StringBuffer hex;
        if (MsCertificate::thumbprintOfContext(c, thumb))
            thumb.encodeHexTo(hex);
        hex.prependZeroIfOdd();
        return hex.equalsIgnoreCaseSb(want);
    }));
}

MsCertificate *CertificateStore::findCertBySubjectPart(const char *part, XString &value, bool otherPass,
                                                       bool secureEmailOnly, LogBase &log)
{
    if (!m_hStore) {
        log.logError("No certificate store opened.");
        return nullptr;
    }
    const std::string name = part ? part : "CN";
    const std::string v = value.getUtf8();
    const std::string first = name == "DN" ? v : name + "=" + v + ",";
    const std::string second = name + "=\"" + v + "\",";
    const bool noCase = name == "E";
    return wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        if (!inPass(c, otherPass))
            return false;
        XString dn;
        MsCertificate::subjectDnOfContext(c, dn);
        StringBuffer &sb = dn.getUtf8SbForWrite();
        if (const char *tail = std::strstr(sb.getString(), " + SERIALNUMBER="))
            sb.shorten(uint32_t(std::strlen(tail)));
        dn.appendUtf8(",");
        const bool hit = noCase ? (dn.containsSubstringNoCaseUtf8(first.c_str()) ||
                                   dn.containsSubstringNoCaseUtf8(second.c_str()))
                                : (dn.containsSubstringUtf8(first.c_str()) || dn.containsSubstringUtf8(second.c_str()));
        if (!hit)
            return false;
        if (secureEmailOnly && !usableForEmail(c)) {
            if (log.m_verboseLogging)
                log.logInfo("Skipping because cert is not for secure email...");
            return false;
        }
        return true;
    }));
}

MsCertificate *CertificateStore::findBySubjectPart(const char *part, XString &value, LogBase &log)
{
    if (MsCertificate *c = findCertBySubjectPart(part, value, false, false, log))
        return c;
    return findCertBySubjectPart(part, value, true, false, log);
}

MsCertificate *CertificateStore::findByCommonName(XString &value, LogBase &log)
{
    {
        LogContextExitor ctx(log, "NonExpiredCerts");
        if (MsCertificate *c = findCertBySubjectPart("CN", value, false, false, log))
            return c;
    }
    LogContextExitor ctx(log, "ExpiredCerts");
    return findCertBySubjectPart("CN", value, true, false, log);
}

MsCertificate *CertificateStore::findByOrganization(XString &value, LogBase &log)
{
    return findBySubjectPart("O", value, log);
}

MsCertificate *CertificateStore::findByEmailAddress(XString &address, LogBase &log)
{
    for (bool otherPass : {false, true}) {
        if (MsCertificate *c = findCertBySubjectPart("E", address, otherPass, false, log))
            return c;
        if (MsCertificate *c = findCertByRfc822Name(address, otherPass, false, log))
            return c;
    }
    return nullptr;
}

MsCertificate *CertificateStore::findByAnySubjectPart(XString &value, LogBase &log)
{
    if (MsCertificate *c = findByCommonName(value, log))
        return c;
    if (MsCertificate *c = findByEmailAddress(value, log))
        return c;
    if (MsCertificate *c = findByOrganization(value, log))
        return c;
    for (bool otherPass : {false, true})
        for (const char *part : {"OU", "L", "ST", "C"})
            if (MsCertificate *c = findCertBySubjectPart(part, value, otherPass, false, log))
                return c;
    return nullptr;
}

MsCertificate *CertificateStore::findCertByRfc822Name(XString &address, bool otherPass, bool secureEmailOnly,
                                                      LogBase &log)
{
    LogContextExitor ctx(log, "findCertByRfc822Name");
    return wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        if (!inPass(c, otherPass))
            return false;
        XString name;
        trimmedRfc822(c, name);
        return name.equalsX(address) && (!secureEmailOnly || usableForEmail(c));
    }));
}

MsCertificate *CertificateStore::findCertForSecureEmail(XString &address, LogBase &log)
{
    LogContextExitor ctx(log, "findCertForSecureEmail");
    for (bool secureOnly : {true, false})
        for (bool otherPass : {false, true}) {
            if (MsCertificate *c = findCertBySubjectPart("E", address, otherPass, secureOnly, log))
                return c;
            if (MsCertificate *c = findCertByRfc822Name(address, otherPass, secureOnly, log))
                return c;
        }
    return nullptr;
}

MsCertificate *CertificateStore::emailCertAt(int32_t index, int32_t &count, LogBase &log)
{
    count = 0;
    if (!m_hStore) {
        log.logError("No certificate store opened.");
        return nullptr;
    }
    return wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        XString dn;
        subjectWithComma(c, dn);
        bool email = (dn.containsSubstringUtf8(" E=") || std::strncmp(dn.getUtf8(), "E=", 2) == 0) && usableForEmail(c);
        if (!email) {
            XString name;
            trimmedRfc822(c, name);
            email = name.containsSubstringUtf8("@") && usableForEmail(c);
        }
        if (!email)
            return false;
        if (count == index)
            return true;
        ++count;
        return false;
    }));
}

MsCertificate *CertificateStore::findCertBySubjectKeyId(const char *keyIdBase64, bool preferSelfIssuedKey,
                                                        LogBase &log)
{
    if (!m_hStore) {
        log.logError("No certificate store opened.");
        return nullptr;
    }
    LogContextExitor ctx(log, "findCertBySubjectKeyId");
    DataBuffer want;
    want.appendEncoded(keyIdBase64 ? keyIdBase64 : "", "base64");
    PCCERT_CONTEXT candidate = nullptr;
    DataBuffer ski, aki; // reused: the walk covers every certificate of the store
    PCCERT_CONTEXT hit = firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        MsCertificate::keyIdsOfContext(c, ski, aki);
        if (!ski.equals(want))
            return false;
        if (!preferSelfIssuedKey || aki.equals(ski))
            return true;
        if (!candidate)
            candidate = CertDuplicateCertificateContext(c);
        return false;
    });
    if (hit) {
        if (candidate)
            CertFreeCertificateContext(candidate);
        return wrap(hit);
    }
    return wrap(candidate);
}

MsCertificate *CertificateStore::findCertByCnAndKeyId(XString &commonName, const DataBuffer &keyId,
                                                      bool allowSelfIssued, LogBase &log)
{
    if (!m_hStore) {
        log.logError("No certificate store opened.");
        return nullptr;
    }
    LogContextExitor ctx(log, "findCertByCnAndKeyId");
    const std::string cn = commonName.getUtf8();
    const std::string plain = "CN=" + cn + ",", quoted = "CN=\"" + cn + "\",";
    return wrap(firstMatch(m_hStore, [&](PCCERT_CONTEXT c) {
        XString dn;
        subjectWithComma(c, dn);
        if (!dn.containsSubstringUtf8(plain.c_str()) && !dn.containsSubstringUtf8(quoted.c_str()))
            return false;
        DataBuffer ski, aki;
        MsCertificate::keyIdsOfContext(c, ski, aki);
        if (!ski.equals(keyId)) {
            if (log.m_verboseLogging)
                log.logInfo("Skipping because subject key identifier does not match.");
            return false;
        }
        if (!allowSelfIssued) {
            XString issuer, subject;
            MsCertificate::issuerDnOfContext(c, issuer);
            MsCertificate::subjectDnOfContext(c, subject);
            if (issuer.equalsX(subject)) {
                if (log.m_verboseLogging)
                    log.logInfo("Skipping because cert is self-issued.");
                return false;
            }
        }
        return true;
    }));
}

MsCertificate *CertificateStore::msFindIssuer(MsCertificate &cert, LogBase &log)
{
    LogContextExitor ctx(log, "msFindIssuer");
    if (!m_hStore || !cert.getCertContext())
        return nullptr;
    return wrap(CertFindCertificateInStore(m_hStore, kEncoding, 0, CERT_FIND_ISSUER_OF, cert.getCertContext(), nullptr));
}
