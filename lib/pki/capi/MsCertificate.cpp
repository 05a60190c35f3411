#include "pki/capi/MsCertificate.h"

#include <cstring>
#include <string>
#include <utility>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "pki/capi/CapiObjects.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/DecodedExtension.h"

using namespace capi;

namespace {

// Every extension of the context with the OID, decoded, in certificate order.
template <class T, class Visit>
void eachDecoded(PCCERT_CONTEXT ctx, const char *oid, Visit visit)
{
    for (DWORD i = 0; ctx && i < ctx->pCertInfo->cExtension; ++i) {
        const CERT_EXTENSION &e = ctx->pCertInfo->rgExtension[i];
        if (std::strcmp(e.pszObjId, oid) != 0)
            continue;
        DecodedExtension decoded(e);
        if (const T *v = decoded.as<T>())
            visit(*v);
    }
}

// The first (or, with last, the last) rfc822Name of the subject alternative names.
void rfc822Names(PCCERT_CONTEXT ctx, bool last, XString &out)
{
    out.clear();
    bool found = false;
    eachDecoded<CERT_ALT_NAME_INFO>(ctx, "2.5.29.17", [&](const CERT_ALT_NAME_INFO &names) {
        for (DWORD i = 0; i < names.cAltEntry && (last || !found); ++i)
            if (names.rgAltEntry[i].dwAltNameChoice == CERT_ALT_NAME_RFC822_NAME) {
                out.clear();
                out.appendWideStr(names.rgAltEntry[i].pwszRfc822Name);
                found = true;
            }
    });
}

} // namespace

void CspKeyInfo::copyFrom(const CspKeyInfo &o)
{
    providerName.setString(o.providerName.getString());
    containerName.setString(o.containerName.getString());
    providerType = o.providerType;
    machineKeyset = o.machineKeyset;
    silent = o.silent;
    keyExchange = o.keyExchange;
}

void CspKeyInfo::clear()
{
    providerName.clear();
    containerName.clear();
    providerType = 0;
    machineKeyset = silent = false;
    keyExchange = true;
}

MsCertificate::~MsCertificate()
{
    if (m_ctx)
        CertFreeCertificateContext(m_ctx);
    m_keyCache.wipe();
    m_cacheKey.secureClear();
}

MsCertificate *MsCertificate::createNew() { return new (std::nothrow) MsCertificate(); }

MsCertificate *MsCertificate::msCert_createFromDer(const unsigned char *der, uint32_t n, LogBase &log,
                                                  const CspKeyInfo *keyInfo)
{
    LogContextExitor ctx(log, "msCert_createFromDer");
    if (log.m_verboseLogging)
        log.logInfo("Creating MS cert context...");
    PCCERT_CONTEXT c = CertCreateCertificateContext(X509_ASN_ENCODING, der, n);
    if (!c) {
        log.logError("Microsoft CertCreateCertificateContext function failed.");
        log.logLastWindowsError();
        return nullptr;
    }
    MsCertificate *ms = createNew();
    if (!ms) {
        CertFreeCertificateContext(c);
        return nullptr;
    }
    ms->initializeCert(c, false, log);
    if (keyInfo)
        ms->linkPrivateKey(*keyInfo, log);
    return ms;
}

void MsCertificate::initializeCert(PCCERT_CONTEXT ctx, bool duplicate, LogBase &log)
{
    LogContextExitor lc(log, "initializeCert", log.m_verboseLogging);
    if (m_ctx && m_ctx != ctx)
        CertFreeCertificateContext(m_ctx);
    m_ctx = duplicate ? CertDuplicateCertificateContext(ctx) : ctx;
    issuerDnOfContext(m_ctx, m_issuerDn);
    subjectDnOfContext(m_ctx, m_subjectDn);
    loadExtensions();
}

bool MsCertificate::hasEncoded(const char *what, LogBase *log) const
{
    const char *missing = !m_ctx ? ": no cert context found"
                          : (!m_ctx->pbCertEncoded || m_ctx->cbCertEncoded == 0)
                              ? ": no encoded data found within cert context"
                              : nullptr;
    if (missing && log) {
        StringBuffer msg;
        msg.append2(what, missing);
        log->logError(msg.getString());
    }
    return !missing;
}

bool MsCertificate::getDer(DataBuffer &out, LogBase *log) const
{
    out.clearData();
    return hasEncoded("Failed to get DER encoded certificate", log) &&
           out.append(m_ctx->pbCertEncoded, m_ctx->cbCertEncoded);
}

bool MsCertificate::saveDerToFile(XString &path, LogBase *log) const
{
    if (!hasEncoded("Failed to get encoded certificate", log))
        return false;
    DataBuffer db;
    db.append(m_ctx->pbCertEncoded, m_ctx->cbCertEncoded);
    return db.saveToFile(path.getUtf8(), log);
}

void MsCertificate::getIssuerDn(XString &out)
{
    if (m_issuerDn.isEmpty())
        issuerDnOfContext(m_ctx, m_issuerDn);
    out.copyFromX(m_issuerDn);
}

void MsCertificate::getThumbprintHex(XString &out) const
{
    out.clear();
    DataBuffer db;
    if (!thumbprintOfContext(m_ctx, db))
        return;
    StringBuffer hex;
    db.encodeHexTo(hex);
    out.appendUtf8(hex.getString());
}

const CRYPT_ALGORITHM_IDENTIFIER *MsCertificate::getSignatureAlgorithmId() const
{
    return m_ctx ? &m_ctx->pCertInfo->SignatureAlgorithm : nullptr;
}

int64_t MsCertificate::fileTimeToUnix(const FILETIME &ft)
{
    const int64_t v = int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return v / 10000000LL - 11644473600LL;
}

void MsCertificate::getNotBefore(int64_t &out) const
{
    if (m_ctx)
        out = fileTimeToUnix(m_ctx->pCertInfo->NotBefore);
}

void MsCertificate::getNotAfter(int64_t &out) const
{
    if (m_ctx)
        out = fileTimeToUnix(m_ctx->pCertInfo->NotAfter);
}

void MsCertificate::appendAlgorithmName(const char *oid, StringBuffer &out)
{
    out.append(std::strcmp(oid, "1.2.840.113549.1.1.1") == 0 ? "RSA" : oid);
}

void MsCertificate::getPublicKeyAlgorithm(StringBuffer &out) const
{
    if (m_ctx)
        appendAlgorithmName(m_ctx->pCertInfo->SubjectPublicKeyInfo.Algorithm.pszObjId, out);
}

void MsCertificate::getSignatureAlgorithm(StringBuffer &out) const
{
    if (m_ctx)
        appendAlgorithmName(m_ctx->pCertInfo->SignatureAlgorithm.pszObjId, out);
}

uint8_t MsCertificate::getIntendedKeyUsage() const
{
    BYTE usage[2] = {0, 0};
    if (!m_ctx || !CertGetIntendedKeyUsage(0x10001, m_ctx->pCertInfo, usage, 2))
        return 0;
    return usage[0];
}

void MsCertificate::issuerDnOfContext(PCCERT_CONTEXT ctx, XString &out)
{
    out.clear();
    if (ctx)
        certNameToText(ctx->pCertInfo->Issuer, out);
}

void MsCertificate::subjectDnOfContext(PCCERT_CONTEXT ctx, XString &out)
{
    out.clear();
    if (ctx)
        certNameToText(ctx->pCertInfo->Subject, out);
}

void MsCertificate::certNameToText(const CERT_NAME_BLOB &name, XString &out)
{
    out.clear();
    const DWORD n = CertNameToStrW(0x10001, &name, CERT_X500_NAME_STR, nullptr, 0);
    if (n < 2)
        return;
    std::wstring text(n, L'\0');
    CertNameToStrW(0x10001, &name, CERT_X500_NAME_STR, text.data(), n);
    out.appendWideStr(text.c_str());
    out.replaceFirstUtf8(", S=", ", ST=");
}

void MsCertificate::serialHexOfContext(PCCERT_CONTEXT ctx, StringBuffer &out)
{
    if (!ctx)
        return;
    static const char *kDigits = "0123456789abcdef";
    const CRYPT_INTEGER_BLOB &s = ctx->pCertInfo->SerialNumber;
    for (DWORD i = s.cbData; i-- > 0;) {
        out.appendChar(kDigits[s.pbData[i] >> 4]);
        out.appendChar(kDigits[s.pbData[i] & 15]);
    }
}

void MsCertificate::serialHexOfContext(PCCERT_CONTEXT ctx, XString &out)
{
    out.clear();
    StringBuffer sb;
    serialHexOfContext(ctx, sb);
    out.appendUtf8(sb.getString());
}

bool MsCertificate::thumbprintOfContext(PCCERT_CONTEXT ctx, DataBuffer &out)
{
    out.clearData();
    DWORD n = 0;
    if (!ctx || !CertGetCertificateContextProperty(ctx, CERT_SHA1_HASH_PROP_ID, nullptr, &n) || !out.ensureBuffer(n))
        return false;
    unsigned char hash[64];
    if (n > sizeof hash || !CertGetCertificateContextProperty(ctx, CERT_SHA1_HASH_PROP_ID, hash, &n))
        return false;
    return out.append(hash, n);
}

void MsCertificate::rfc822NameOfContext(PCCERT_CONTEXT ctx, XString &out) { rfc822Names(ctx, false, out); }

void MsCertificate::loadExtensions() { rfc822Names(m_ctx, true, m_rfc822Name); }

void MsCertificate::keyIdsOfContext(PCCERT_CONTEXT ctx, DataBuffer &subjectKeyId, DataBuffer &authorityKeyId)
{
    subjectKeyId.clearData();
    authorityKeyId.clearData();
    if (!ctx)
        return;
    const capi::CapiCert *c = capi::certOf(ctx);
    subjectKeyId.append(c->subjectKeyId.data(), uint32_t(c->subjectKeyId.size()));
    authorityKeyId.append(c->authorityKeyId.data(), uint32_t(c->authorityKeyId.size()));
}

void MsCertificate::emailProtectionEkuOfContext(PCCERT_CONTEXT ctx, bool &hasEku, bool &emailProtection)
{
    hasEku = emailProtection = false;
    eachDecoded<CERT_ENHKEY_USAGE>(ctx, "2.5.29.37", [&](const CERT_ENHKEY_USAGE &usage) {
        hasEku = true;
        for (DWORD i = 0; i < usage.cUsageIdentifier; ++i)
            if (std::strcmp(usage.rgpszUsageIdentifier[i], "1.3.6.1.5.5.7.3.4") == 0)
                emailProtection = true;
    });
}

bool MsCertificate::isOutsideValidity(PCCERT_CONTEXT ctx)
{
    if (!ctx)
        return true;
    const int64_t now = Psdk::currentUnixTime();
    return now > fileTimeToUnix(ctx->pCertInfo->NotAfter) || now < fileTimeToUnix(ctx->pCertInfo->NotBefore);
}

void MsCertificate::reverseBuffer(DataBuffer &db)
{
    const uint32_t n = db.getSize();
    unsigned char *p = db.getData();
    for (uint32_t i = 0; n >= 2 && i < n / 2; ++i)
        std::swap(p[i], p[n - 1 - i]);
}
