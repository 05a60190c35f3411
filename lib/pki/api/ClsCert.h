// The certificate object: at most one certificate, through a holder, and its
// own certificate source, which reaches the system stores and key containers
// of the CryptoAPI stand-in. A load fails when its input is not a certificate.
#pragma once

#include <cstdint>
#include <utility>

#include "core/objects/ClsBase.h"
#include "pki/certstore/SystemCerts.h"

class Certificate;
class CertificateHolder;
class ClsCertChain;
class MsCertificate;
class ClsPrivateKey;
class ClsXmlCertVault;
class ClsPublicKey;
class ClsDateTime;
class DataBuffer;
class LogBase;
class XString;
class ZandrelSysTime;

class ClsCert : public ClsBase, public SystemCertsHolder {
public:
    ClsCert();
    ~ClsCert() override;

    static ClsCert *createNewCls();
    // A new object holding cert, with cert in its own source; null for none.
    static ClsCert *createFromCertificate(Certificate *cert, LogBase &log);
    ClsCert *clone(LogBase &log);
    // The loaded certificate (borrowed), or null.
    Certificate *getCertificate();
    bool injectCert(Certificate *cert, LogBase &log);
    bool toString(XString &out) override;

    // --- Loading ---
    bool LoadFromFile(XString &path);
    bool LoadFromBase64(XString &text);
    bool LoadPem(XString &text);
    bool LoadFromBinary(DataBuffer &bytes);
    bool loadFromBinary(const unsigned char *bytes, uint32_t n, LogBase &log);
    bool SetFromEncoded(XString &text);
    bool LoadByEmailAddress(XString &email);
    bool LoadByCommonName(XString &commonName);
    bool LoadByIssuerAndSerialNumber(XString &issuerCn, XString &serialHex);
    // Adds the vault's certificates, with their keys, to this object's source.
    bool UseCertVault(ClsXmlCertVault &vault);
    // PFX (ClsCertPfx.cpp): the source is replaced even when no certificate comes out.
    bool LoadPfxFile(XString &path, XString &password);
    bool LoadPfxData(DataBuffer &bytes, XString &password);
    bool LoadPfxData2(DataBuffer &bytes, XString &password);
    bool loadPfxData(const DataBuffer &pfx, XString &password, LogBase &log);

    // --- Export ---
    bool GetEncoded(XString &out);
    bool ExportCertPEM(XString &out);
    bool ExportCertPEMFile(XString &path);
    bool ExportCertDer(DataBuffer &out);
    bool ExportCertDERFile(XString &path);
    bool ExportCertXml(XString &out);
    bool SaveToFile(XString &path);
    bool PemFileToDerFile(XString &pemPath, XString &derPath);

    // --- Properties (no "Success."/"Failed." line; "No certificate" when empty) ---
    void get_SubjectDN(XString &out);
    void get_SubjectCN(XString &out);
    void get_SubjectE(XString &out);
    void get_SubjectC(XString &out);
    void get_SubjectS(XString &out);
    void get_SubjectL(XString &out);
    void get_SubjectO(XString &out);
    void get_SubjectOU(XString &out);
    void get_IssuerDN(XString &out);
    void get_IssuerCN(XString &out);
    void get_IssuerE(XString &out);
    void get_IssuerC(XString &out);
    void get_IssuerS(XString &out);
    void get_IssuerL(XString &out);
    void get_IssuerO(XString &out);
    void get_IssuerOU(XString &out);
    void get_SerialNumber(XString &out);
    void get_Rfc822Name(XString &out);
    void get_SubjectKeyId(XString &out);
    void get_AuthorityKeyId(XString &out);
    void get_OcspUrl(XString &out);
    void get_Sha1Thumbprint(XString &out);
    int32_t get_CertVersion();
    int32_t get_IntendedKeyUsage();
    bool get_Expired();
    bool get_ForSecureEmail();
    bool get_ForServerAuthentication();
    bool get_ForClientAuthentication();
    bool get_ForCodeSigning();
    bool get_ForTimeStamping();
    bool get_IsRoot();
    bool get_SelfSigned();
    // Without a certificate: the current UTC time.
    void get_ValidFrom(ZandrelSysTime &out);
    void get_ValidTo(ZandrelSysTime &out);
    void get_ValidFromRfc822(XString &out);
    void get_ValidToRfc822(XString &out);
    // New date-time objects (the caller's); without a certificate the current time.
    ClsDateTime *GetValidFromDt();
    ClsDateTime *GetValidToDt();
    bool GetSpkiFingerprint(XString &hashAlg, XString &encoding, XString &out);
    bool GetExtensionAsXml(XString &oid, XString &out);
    bool getFriendlyName(XString &out, LogBase &log);

    // --- Keys, chains and verification ---
    bool get_HasPrivateKey();
    // The private key kept with the certificate (ClsCertPrivateKey.cpp).
    ClsPrivateKey *ExportPrivateKey();
    ClsPrivateKey *exportPrivateKey(LogBase &log);
    bool SetPrivateKey(ClsPrivateKey &key);
    bool setPrivateKey(ClsPrivateKey &key, LogBase &log);
    bool GetPrivateKeyPem(XString &out);
    bool SetPrivateKeyPem(XString &pem);
    bool ExportToPfxData(XString &password, bool includeChain, DataBuffer &out);
    bool ExportToPfxFile(XString &path, XString &password, bool includeChain);
    bool exportToPfx(XString &password, bool includeChain, DataBuffer &out, LogBase &log);
    ClsCertChain *GetCertChain();
    ClsCertChain *getCertChain(bool mustReachRoot, LogBase &log);
    // Builds and verifies the chain to a root once per loaded certificate.
    bool VerifySignature();
    bool get_SignaturesVerified();
    bool get_TrustedRoot();
    ClsCert *FindIssuer();
    ClsCert *findIssuer(LogBase &log);
    // The issuer looked up in the given source first (the new object then
    // shares it), else as findIssuer does; null without a source.
    ClsCert *findIssuer2(SystemCerts *source, LogBase &log);
    bool get_Revoked();
    int32_t CheckRevoked();

    // --- Public key and key containers (ClsCertKeyContainer.cpp) ---
    ClsPublicKey *ExportPublicKey();
    // A key kept with the certificate is exportable; one a key container holds as CryptoAPI says.
    bool get_PrivateKeyExportable();
    bool isPrivateKeyExportable(LogBase &log);
    // The key-provider information of the certificate's CryptoAPI context.
    bool get_HasKeyContainer();
    void get_KeyContainerName(XString &out);
    void get_CspName(XString &out);
    bool get_MachineKeyset();
    bool get_Silent();
    bool LinkPrivateKey(XString &keyContainer, bool machineKeyset, bool forSigning);

    bool get_AvoidWindowsPkAccess() const { return m_avoidWindowsPkAccess; }
    void put_AvoidWindowsPkAccess(bool on) { m_avoidWindowsPkAccess = on; }

private:
    MsCertificate *msCertOf(LogBase &log);
    // The container (or, with provider, the provider) name of the key-provider information.
    void keyInfoText(const char *name, bool provider, XString &out);
    // Drops the certificate and the cached chain and verdict; a fresh source when asked.
    void dropCertificate(bool freshSource);
    // Takes h as the holder, parses it and adds its certificate to the source;
    // false (and no holder) when no certificate comes out.
    bool adoptHolder(CertificateHolder *h, LogBase &log);
    bool loadText(XString &text, bool freshSource);
    // The PEM text of the certificate; false with "No certificate" when none.
    bool pemText(StringBuffer &out, LogBase &log);
    Certificate *certOrLog(LogBase &log);
    // This object with one more reference: a self-issued certificate is its own issuer.
    ClsCert *selfAsIssuer();
    // A new object for cert's issuer found in source, sharing that source; null when not found.
    ClsCert *issuerFromSource(Certificate &cert, SystemCerts *source, LogBase &log);
    template <class Fn> auto property(const char *name, Fn fn) -> decltype(fn(std::declval<Certificate &>()));
    void textProperty(const char *name, XString &out, bool (*get)(Certificate &, XString &, LogBase &));
    void validityTime(const char *name, bool end, ZandrelSysTime &out);
    ClsDateTime *validityDt(const char *name, bool end);
    // The start or end of the loaded certificate's validity; false without one.
    bool certValidity(bool end, ZandrelSysTime &out);

    bool m_avoidWindowsPkAccess = false;
    CertificateHolder *m_holder = nullptr;
    ClsCertChain *m_cachedChain = nullptr;
    bool m_cachedVerified = false;
};
