// One CryptoAPI certificate context, owned through one reference, and the
// certificate data read from it; the static readers serve the store searches
// on bare contexts. CspKeyInfo names a CryptoAPI private key.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/SecureData.h"
#include "pki/capi/Advapi32.h"
#include "pki/capi/CapiTypes.h"

class LogBase;

class CspKeyInfo {
public:
    void copyFrom(const CspKeyInfo &o);
    void clear();

    StringBuffer providerName;
    StringBuffer containerName;
    int32_t providerType = 0;
    bool machineKeyset = false;
    bool silent = false;
    bool keyExchange = true;
};

class MsCertificate : public ZandrelObject {
public:
    MsCertificate() = default;
    ~MsCertificate() override;
    MsCertificate(const MsCertificate &) = delete;
    MsCertificate &operator=(const MsCertificate &) = delete;

    static MsCertificate *createNew();
    // With keyInfo, the new context is linked to that key container.
    static MsCertificate *msCert_createFromDer(const unsigned char *der, uint32_t n, LogBase &log,
                                               const CspKeyInfo *keyInfo = nullptr);

    // --- The context ---
    void initializeCert(capi::PCCERT_CONTEXT ctx, bool duplicate, LogBase &log);
    capi::PCCERT_CONTEXT getCertContext() const { return m_ctx; }
    void detachContext() { m_ctx = nullptr; }

    // --- Certificate data ---
    bool getDer(DataBuffer &out, LogBase *log) const;
    bool saveDerToFile(XString &path, LogBase *log) const;
    void getIssuerDn(XString &out);
    void getSubjectDn(XString &out) { out.copyFromX(m_subjectDn); }
    void loadIssuerDn(XString &out) const { issuerDnOfContext(m_ctx, out); }
    void loadSubjectDn(XString &out) const { subjectDnOfContext(m_ctx, out); }
    void getSerialHex(XString &out) const { serialHexOfContext(m_ctx, out); }
    bool getThumbprint(DataBuffer &out) const { return thumbprintOfContext(m_ctx, out); }
    void getThumbprintHex(XString &out) const;
    void getRfc822Name(XString &out) { out.copyFromX(m_rfc822Name); }
    capi::PCERT_INFO getCertInfo() const { return m_ctx ? m_ctx->pCertInfo : nullptr; }
    const capi::CRYPT_ALGORITHM_IDENTIFIER *getSignatureAlgorithmId() const;
    uint32_t getVersion() const { return m_ctx ? m_ctx->pCertInfo->dwVersion : 0; }
    // Seconds since 1970-01-01 UTC; nothing without a context.
    void getNotBefore(int64_t &out) const;
    void getNotAfter(int64_t &out) const;
    void getPublicKeyAlgorithm(StringBuffer &out) const;
    void getSignatureAlgorithm(StringBuffer &out) const;
    uint8_t getIntendedKeyUsage() const;

    // --- Trust and revocation (MsCertificateTrust.cpp) ---
    // The chain engine's verdicts, asked once and kept; false while no chain could be built.
    bool msCert_isSignatureVerified(LogBase &log);
    bool msCert_isTrustedRoot(LogBase &log);
    bool msCert_isExpired2(LogBase &log);
    // The status the last real revocation check recorded; false (logged
    // "revocation not checked") when none did.
    bool msCert_isRevoked(LogBase &log);
    // 1 revoked, 0 not revoked, -1 no status obtained; asks anew on every call.
    int32_t msCertCheckRevoked(LogBase &log);

    // --- Key provider information and the private key (MsCertificateKeys.cpp) ---
    // The context's CERT_KEY_PROV_INFO_PROP_ID, read once; a failed read is
    // remembered until linkPrivateKey sets a new one.
    bool getKeyProviderInfo(LogBase &log);
    const CspKeyInfo &getCspKeyInfo();
    bool hasKeyProviderInfo(LogBase &log) { return getKeyProviderInfo(log); }
    bool getKeyContainerName(StringBuffer &out, LogBase &log);
    bool getProviderName(StringBuffer &out, LogBase &log);
    bool getMachineKeyset(bool &out, LogBase &log);
    bool getSilentFlag(bool &out, LogBase &log);
    void logKeyProviderInfo(LogBase &log);
    // Ties the context to a key container (PROV_RSA_FULL, machine flag only).
    bool linkPrivateKey(const CspKeyInfo &info, LogBase &log);
    // Whether CryptoAPI can acquire the private key (the key matching the certificate's).
    bool msHasPrivateKey(LogBase &log);
    // The caller owns the provider handle.
    bool acquirePrivateKey(capi::HCRYPTPROV *prov, DWORD *keySpec, LogBase &log);
    bool ensurePrivateKey(LogBase &log);
    // The private key as PKCS#1 DER, exported once and then kept encrypted in
    // memory; avoidAccess opens the container but exports nothing.
    bool msCertGetPrivateKey(bool avoidAccess, DataBuffer &der, bool &notExportable, LogBase &log);
    bool msPrivateKeyNotExportable(DataBuffer &der, LogBase &log);

    // --- Over any context ---
    static void issuerDnOfContext(capi::PCCERT_CONTEXT ctx, XString &out);
    static void subjectDnOfContext(capi::PCCERT_CONTEXT ctx, XString &out);
    static void certNameToText(const capi::CERT_NAME_BLOB &name, XString &out);
    static void serialHexOfContext(capi::PCCERT_CONTEXT ctx, XString &out);
    static void serialHexOfContext(capi::PCCERT_CONTEXT ctx, StringBuffer &out);
    static bool thumbprintOfContext(capi::PCCERT_CONTEXT ctx, DataBuffer &out);
    static void rfc822NameOfContext(capi::PCCERT_CONTEXT ctx, XString &out);
    static void keyIdsOfContext(capi::PCCERT_CONTEXT ctx, DataBuffer &subjectKeyId, DataBuffer &authorityKeyId);
    static void emailProtectionEkuOfContext(capi::PCCERT_CONTEXT ctx, bool &hasEku, bool &emailProtection);
    static bool isOutsideValidity(capi::PCCERT_CONTEXT ctx);
    static void reverseBuffer(DataBuffer &db);
    static int64_t fileTimeToUnix(const capi::FILETIME &ft);

private:
    void loadExtensions();
    // Whether the context holds encoded bytes; what is the start of the error logged when not.
    bool hasEncoded(const char *what, LogBase *log) const;
    static void appendAlgorithmName(const char *oid, StringBuffer &out);
    void initializeCertValidity(LogBase &log);
    // One of the chain engine's verdicts, the chain built first when none was yet.
    bool chainVerdict(const char *context, const bool &verdict, LogBase &log);

    capi::PCCERT_CONTEXT m_ctx = nullptr;
    XString m_issuerDn;
    XString m_subjectDn;
    XString m_rfc822Name;

    // The chain engine's verdicts and the recorded revocation status.
    bool m_validityKnown = false;
    bool m_signatureVerified = false;
    bool m_trustedRoot = false;
    bool m_expired = false;
    bool m_revocationKnown = false;
    bool m_revoked = false;

    // The key provider information and the private-key cache.
    CspKeyInfo m_keyInfo;
    bool m_keyInfoLoaded = false;
    bool m_keyInfoUnavailable = false;
    bool m_keyExportTried = false;
    bool m_keyNotExportable = false;
    zdSecureData m_keyCache;
    DataBuffer m_cacheKey;
};
