// The library's certificate object: one parsed X.509 certificate with what
// travels with it. Reference counted from 0; a certificate handed out by a
// holder, chain, repository or container is borrowed. Every operation tests
// the validity tag and holds the object's lock (then the model's).
// Its CryptoAPI context (CertificateMs.cpp) is made on first need and kept
// until the certificate goes.
#pragma once

#include <cstdint>

#include "core/objects/RefCountedObject.h"
#include "pki/capi/CapiTypes.h"
#include "pki/containers/SafeBagAttributes.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/x509/ZandrelX509Holder.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class Asn1;
class ClsCertChain;
class DataBuffer;
class LogBase;
class CspKeyInfo;
class MsCertificate;
class SystemCerts;
class XString;
class ZandrelSysTime;
class ZandrelX509;

class Certificate : public RefCountedObject {
public:
    static constexpr uint32_t kValidTag = 0xB663FA1D;

    ~Certificate() override;
    Certificate(const Certificate &) = delete;
    Certificate &operator=(const Certificate &) = delete;

    // --- Creation (count 0 unless named Ref; null on failure) ---
    static Certificate *create();
    static Certificate *createFromX509(ZandrelX509 *x509, LogBase &log);
    static Certificate *createFromX509Ref(ZandrelX509 *x509, LogBase &log);
    // sysCerts (may be null) also receives every member of a p7b.
    static Certificate *certCreateFromDer(const unsigned char *der, uint32_t n, SystemCerts *sysCerts, LogBase &log);
    static Certificate *createFromCertPem(const char *text, uint32_t n, SystemCerts *sysCerts, LogBase &log);
    static Certificate *createFromPkcs7Pem(const char *text, uint32_t n, SystemCerts *sysCerts, LogBase &log);
    static Certificate *createFromPemOrBase64(const char *text, uint32_t n, SystemCerts *sysCerts, LogBase &log);
    static Certificate *createFromBinary(const unsigned char *bytes, uint32_t n, SystemCerts *sysCerts, LogBase &log);
    static Certificate *createFromFile(const char *path, SystemCerts *sysCerts, LogBase &log);

    bool isValidObject() const { return m_tag == kValidTag; }
    // The parsed model (borrowed), or null when there is none.
    ZandrelX509 *getX509();

    // --- Identity and names ---
    bool isSelfIssued(LogBase &log);
    bool getSubjectDN(XString &out, LogBase &log);
    bool getIssuerDN(XString &out, LogBase &log);
    bool getSubjectDnValues(XString &out, LogBase &log);
    bool getIssuerDnValues(XString &out, LogBase &log);
    Asn1 *getSubjectDnAsn(LogBase &log);
    Asn1 *getIssuerDnAsn(LogBase &log);
    bool getSubjectPart(const char *name, XString &out, LogBase &log);
    bool getIssuerPart(const char *name, XString &out, LogBase &log);
    bool getIssuerSerialNumberPart(XString &out, LogBase &log);
    bool getSerialNumber(XString &out, LogBase &log);
    int getCertVersion(LogBase &log);
    bool getEmailAddress(XString &out, LogBase &log);
    bool getRfc822Name(XString &out, LogBase &log);

    // --- Keys, identifiers and fingerprints ---
    bool getPublicKeyDer(DataBuffer &out, LogBase &log);
    bool getKeyModulus(StringBuffer &out, LogBase &log);
    bool getPublicKeyAlgOid(StringBuffer &out, LogBase &log);
    bool getSignatureAlgOid(StringBuffer &out, LogBase &log);
    bool getSpkiFingerprint(XString &hashName, XString &encoding, XString &out, LogBase &log);
    bool getSubjectKeyId(StringBuffer &out, LogBase &log);
    // The [0] keyIdentifier of the authority key identifier; outText gets its base64.
    bool getAuthorityKeyId(DataBuffer &out, XString *outText, LogBase &log);
    bool getSha1Thumbprint(DataBuffer &out);
    void getSha1ThumbprintHex(XString &out, LogBase &log);
    bool verifySignature(Certificate *issuer, LogBase &log);
    // Whether rootDer, a trusted root found under this certificate's subject
    // DN, is this certificate or one with the same public key.
    bool isTrustedRootCert(const DataBuffer &rootDer, LogBase &log);

    // --- Validity ---
    void getValidFrom(ZandrelSysTime &out, LogBase &log);
    void getValidTo(ZandrelSysTime &out, LogBase &log);
    // Also true when a date cannot be read.
    bool isExpired(LogBase &log);

    // --- Extensions ---
    bool getExtensionXml(const char *oid, StringBuffer &out, LogBase &log);
    int32_t getIntendedKeyUsage(LogBase &log);
    bool forSecureEmail(LogBase &log);
    bool forServerAuthentication(LogBase &log) { return hasExtendedKeyUsage("1.3.6.1.5.5.7.3.1", log); }
    bool forClientAuthentication(LogBase &log) { return hasExtendedKeyUsage("1.3.6.1.5.5.7.3.2", log); }
    bool forCodeSigning(LogBase &log) { return hasExtendedKeyUsage("1.3.6.1.5.5.7.3.3", log); }
    bool forTimeStamping(LogBase &log) { return hasExtendedKeyUsage("1.3.6.1.5.5.7.3.8", log); }
    bool getOcspUrl(StringBuffer &out, LogBase &log);

    // --- Output forms ---
    bool getDer(DataBuffer &out);
    uint32_t getDerSize();
    bool getEncoded(StringBuffer &out, LogBase &log);
    bool getPem(StringBuffer &out, LogBase &log);
    bool getXml(XString &out);
    bool saveDerToFile(XString &path, LogBase &log);

    // The PKCS#12 bag attributes the certificate arrived with (the caller holds the lock when it edits them).
    SafeBagAttributes &bagAttributes() { return m_bagAttributes; }

    // --- Chains (defined with the certificate sources) ---
    // A new chain with one reference for the caller, or null.
    static ClsCertChain *constructCertChain(Certificate *cert, SystemCerts &sysCerts, bool mustReachRoot,
                                            LogBase &log);

    // --- The private key held with the certificate (DER in the traditional form) ---
    bool setPrivateKeyDer(DataBuffer &der, LogBase &log);
    bool getPrivateKeyDer(DataBuffer &out, LogBase &log);
    bool hasPrivateKey(bool mayAskCryptoApi, LogBase &log);
    // PEM of any key form (CertificateKeyPem.cpp); a failed load leaves no key.
    bool setPrivateKeyPem(XString &pem, LogBase &log);
    bool getPrivateKeyPem(StringBuffer &out, LogBase &log);

    // --- CryptoAPI (CertificateMs.cpp) ---
    // The context, found in the system stores by serial number and issuer CN,
    // else made from the DER; owned by the certificate. Null when none can be made.
    MsCertificate *getMsCertificate(LogBase &log);
    bool buildMsCertContext(LogBase &log);
    bool ensureMsCertContext();
    // A new certificate (count 0) that owns the context or the MsCertificate; null on failure.
    static Certificate *createFromMsContext(capi::PCCERT_CONTEXT ctx, bool skipPrivateKey, LogBase &log);
    static Certificate *createFromMsCert(MsCertificate *ms, bool skipPrivateKey, LogBase &log);
    // Whether the chain engine ends the chain in a trusted root.
    bool isTrustedRootMs(LogBase &log);
    // The status the last real revocation check obtained (false when none did).
    bool isRevokedMs(LogBase &log);
    // 1 revoked, 0 not revoked, -1 when no check was possible; asks anew each call.
    int32_t checkRevokedMs(LogBase &log);
    // --- The private key through CryptoAPI (CertificateMsKeys.cpp) ---
    // The key kept here (traditional DER), else the one the certificate's key
    // container holds, which is then kept here too.
    bool certGetPrivateKeyAsDER(DataBuffer &out, bool &notExportable, LogBase &log);
    bool loadPrivateKeyIfMissing(LogBase &log);
    // False for a key kept here; true without a context; else as CryptoAPI says.
    bool privateKeyNotExportable(LogBase &log);
    // Ties the context to a named key container (PROV_RSA_FULL).
    bool linkPrivateKey(XString &providerName, XString &containerName, bool machineKeyset, bool forSigning,
                        LogBase &log);
    // The certificate's own key-container record (copied); the context's, once there is one.
    void setCspKeyInfo(const CspKeyInfo *info);
    const CspKeyInfo *getCspKeyInfo();

private:
    Certificate();
    // Whether CryptoAPI can acquire the certificate's private key.
    bool hasPrivateKeyMs(LogBase &log);
    // Keeps the context's private key here unless skipped (nothing is exported then).
    void takeKeyFromContext(bool skip);
    // The loaded model, or null (also for a dead object).
    ZandrelX509 *model();
    bool dnText(bool subject, bool withNames, XString &out, LogBase &log);
    bool namePart(bool subject, const char *name, XString &out, LogBase &log);
    bool algOid(bool key, StringBuffer &out);
    bool hasExtendedKeyUsage(const char *oid, LogBase &log);
    // The extended key usage extension as XML without whitespace; false when absent.
    bool ekuText(StringBuffer &out, LogBase &log);

    uint32_t m_tag = kValidTag;
    ZandrelX509Holder m_x509;
    SafeBagAttributes m_bagAttributes;
    _zdPublicKey m_privateKey;
    MsCertificate *m_msCert = nullptr;
    CspKeyInfo *m_cspKeyInfo = nullptr;
};
