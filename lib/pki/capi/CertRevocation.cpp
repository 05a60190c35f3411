// The revocation check: a certificate is looked up in the CRLs of its issuer
// kept in the CA stores, then asked of the OCSP responders it names, then
// looked up in the CRLs its distribution points name (fetched over HTTP). The
// first answer that is current, complete and correctly signed decides; when
// none can be had the status stays open (CRYPT_E_REVOCATION_OFFLINE when a
// responder or distribution point was tried, CRYPT_E_NO_REVOCATION_CHECK
// otherwise), never "good".
#include <algorithm>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/hash/Sha1.h"
#include "pki/capi/CapiCrl.h"
#include "pki/capi/CapiObjects.h"
#include "pki/capi/OcspCheck.h"
#include "pki/capi/RevocationHttp.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/DerFields.h"
#include "pki/x509/ZandrelX509.h"
#include "platform/cryptoapi/CryptoStorage.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

constexpr uint32_t kUrlTimeoutMs = 15000;

enum class Verdict { Unusable, Good, Revoked };

bool issuerSigned(const CapiCrl &crl, PCCERT_CONTEXT issuer)
{
    LogNull quiet;
    ZandrelX509 *x = ZandrelX509::create();
    if (!x)
        return false;
    x->addRef();
    DataBuffer der;
    der.append(issuer->pbCertEncoded, issuer->cbCertEncoded);
    const bool ok = x->loadX509Der(der, quiet) && x->verifySignedParts(crl.parts, crl.sigOid.c_str(), quiet);
    x->release();
    return ok;
}

Verdict judge(const std::string &bytes, PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, DWORD &reason)
{
    CapiCrl crl;
    const CERT_NAME_BLOB &want = cert->pCertInfo->Issuer;
    const int64_t now = fileTimeTicks(fileTimeNow());
    if (!crl.parse(bytes) || crl.partialScope || crl.issuer.n != want.cbData ||
        !std::equal(want.pbData, want.pbData + want.cbData, crl.issuer.p) || now < fileTimeTicks(crl.thisUpdate) ||
        (crl.hasNextUpdate && now > fileTimeTicks(crl.nextUpdate)) || !issuerSigned(crl, issuer))
        return Verdict::Unusable;
    const CapiCrl::Entry *e = crl.find(cert->pCertInfo->SerialNumber);
    if (!e)
        return Verdict::Good;
    reason = e->reason;
    return Verdict::Revoked;
}

// The URIs of the CRL distribution points that name the CRL directly.
std::vector<std::string> distributionPoints(PCCERT_CONTEXT cert)
{
    std::vector<std::string> urls;
    const CERT_EXTENSION *e = CertFindExtension("2.5.29.31", cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
    DerCursor points{e ? e->Value.pbData : nullptr, e ? e->Value.cbData : 0};
    if (!points.enter(0, 16))
        return urls;
    while (points.n > 0) {
        DerSlice whole;
        Tlv t;
        if (!points.take(whole, t))
            break;
        DerCursor dp{whole.p, whole.n};
        if (!dp.enter(0, 16) || !dp.enter(2, 0) || !dp.enter(2, 0))
            continue;
        while (dp.n > 0) {
            DerSlice uri;
            if (dp.takeContent(2, 6, uri))
                urls.emplace_back(reinterpret_cast<const char *>(uri.p), uri.n);
            else if (!dp.skip())
                break;
        }
    }
    return urls;
}

std::vector<std::string> storedCrls()
{
    std::vector<std::string> out;
    for (bool machine : {false, true})
        if (auto folder = cryptoapi::storage::systemStoreFolder(machine, "CA"))
            for (std::string &crl : cryptoapi::storage::loadStoreCrls(*folder))
                out.push_back(std::move(crl));
    return out;
}

// The issuer the chain engine finds for the certificate, or null.
PCCERT_CONTEXT issuerOf(PCCERT_CONTEXT cert)
{
    CERT_CHAIN_PARA para{sizeof(CERT_CHAIN_PARA), {USAGE_MATCH_TYPE_AND, {0, nullptr}}};
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, cert, nullptr, nullptr, &para, 0, nullptr, &chain))
        return nullptr;
    const CERT_SIMPLE_CHAIN *simple = chain->rgpChain[0];
    PCCERT_CONTEXT issuer =
        simple->cElement > 1 ? CertDuplicateCertificateContext(simple->rgpElement[1]->pCertContext) : nullptr;
    CertFreeCertificateChain(chain);
    return issuer;
}

DWORD checkOne(PCCERT_CONTEXT cert, DWORD &reason)
{
    PCCERT_CONTEXT issuer = issuerOf(cert);
    if (!issuer)
        return CRYPT_E_NO_REVOCATION_CHECK;
    Verdict v = Verdict::Unusable;
    for (const std::string &crl : storedCrls())
        if ((v = judge(crl, cert, issuer, reason)) != Verdict::Unusable)
            break;
    bool askedResponder = false;
    if (v == Verdict::Unusable) {
        const OcspVerdict o = askOcspResponders(cert, issuer, reason, askedResponder);
        v = o == OcspVerdict::Good ? Verdict::Good : o == OcspVerdict::Revoked ? Verdict::Revoked : v;
    }
    const std::vector<std::string> urls = v == Verdict::Unusable ? distributionPoints(cert)
                                                                 : std::vector<std::string>{};
    for (const std::string &url : urls) {
        std::string body;
        if (fetchCrl(url, kUrlTimeoutMs, body) && (v = judge(body, cert, issuer, reason)) != Verdict::Unusable)
            break;
    }
    CertFreeCertificateContext(issuer);
    if (v == Verdict::Revoked)
        return CRYPT_E_REVOKED;
    if (v == Verdict::Good)
        return 0;
    return urls.empty() && !askedResponder ? CRYPT_E_NO_REVOCATION_CHECK : CRYPT_E_REVOCATION_OFFLINE;
}

} // namespace

BOOL CertVerifyRevocation(DWORD, DWORD revocationType, DWORD count, void *const contexts[], DWORD, const void *,
                          CERT_REVOCATION_STATUS *status)
{
    if (!status || status->cbSize < sizeof(CERT_REVOCATION_STATUS) ||
        revocationType != CERT_CONTEXT_REVOCATION_TYPE || (count && !contexts)) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return FALSE;
    }
    status->dwIndex = status->dwError = status->dwReason = 0;
    status->fHasFreshnessTime = FALSE;
    for (DWORD i = 0; i < count; ++i) {
        DWORD reason = 0;
        const DWORD code = contexts[i] ? checkOne(static_cast<PCCERT_CONTEXT>(contexts[i]), reason)
                                       : DWORD(E_INVALIDARG_CODE);
        if (code) {
            status->dwIndex = i;
            status->dwError = code;
            status->dwReason = reason;
            win32::SetLastError(code);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CertAddEncodedCRLToStore(HCERTSTORE handle, DWORD, const BYTE *der, DWORD n, DWORD, const void **added)
{
    CapiCrl crl;
    if (added) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return FALSE;
    }
    const std::shared_ptr<CapiStore> store = handle ? storeOf(handle) : nullptr;
    if (!store || !der || !crl.parse(std::string(reinterpret_cast<const char *>(der), n))) {
        win32::SetLastError(store && der ? CRYPT_E_ASN1_BADTAG : E_INVALIDARG_CODE);
        return FALSE;
    }
    if (store->kind != StoreKind::System || store->readOnly) {
        win32::SetLastError(store->readOnly ? ERROR_ACCESS_DENIED_CODE : ERROR_CALL_NOT_IMPLEMENTED_CODE);
        return FALSE;
    }
    unsigned char sha[20];
    _zdSha1::sha1Bytes(crl.der.data(), uint32_t(crl.der.size()), sha);
    DataBuffer hash;
    hash.append(sha, 20);
    StringBuffer hex;
    hash.encodeHexTo(hex);
    if (int32_t st = cryptoapi::storage::writeStoredCrl(store->folder, hex.getString(), crl.der)) {
        win32::SetLastError(DWORD(st));
        return FALSE;
    }
    return TRUE;
}

} // namespace capi
