// The public certificate: a narrow wrapper over one ClsCert, an X.509
// certificate with an optional private key, loaded from files, PEM, base64,
// DER or PKCS#12, queried for its names, validity and uses, and exported as
// DER, PEM, XML or PKCS#12. Objects it hands out are new and the caller's.
// Without a live certificate object every member answers false, 0, -1, null
// or nothing. Char forms are null when their method fails; those of the text
// properties give the text whatever it is.
#pragma once

#include <cstdint>

#include "api/ZdMultiByteBase.h"
#include "platform/win32/WinTypes.h"

class ClsCert;
class ZdByteData;
class ZdCertChain;
class ZdDateTime;
class ZdPrivateKey;
class ZdPublicKey;
class ZdTask;
class ZdXmlCertVault;

class ZdCert : public ZdMultiByteBase {
public:
    // Holds a new certificate object without a certificate.
    ZdCert();
    ~ZdCert() override = default;

    static ZdCert *createNew();
    // Adopts the object's reference; null or the held one changes nothing.
    void attachImpl(ClsCert *impl);
    // Takes the certificate a finished asynchronous call left in the task;
    // false (the held one kept) when there is none.
    bool adoptTaskResult(ZdTask &task);
    // Does nothing for a certificate; kept for the frame.
    void resetContent();

    // --- Flags and numbers (the last-call flag is not touched) ---
    bool get_AvoidWindowsPkAccess();
    void put_AvoidWindowsPkAccess(bool avoid);
    int get_CertVersion();
    bool get_Expired();
    bool get_ForClientAuthentication();
    bool get_ForCodeSigning();
    bool get_ForSecureEmail();
    bool get_ForServerAuthentication();
    bool get_ForTimeStamping();
    bool get_HasKeyContainer();
    bool get_MachineKeyset();
    bool get_Silent();
    int get_IntendedKeyUsage();
    bool get_IsRoot();
    bool get_SelfSigned();
    bool get_PrivateKeyExportable();
    bool get_Revoked();
    bool get_SignatureVerified();
    bool get_TrustedRoot();
    // Local time; the current time without a certificate.
    void get_ValidFrom(win32::SYSTEMTIME &out);
    void get_ValidTo(win32::SYSTEMTIME &out);

    // --- Text properties ---
    void get_AuthorityKeyId(ZdString &out);
    const char *authorityKeyId();
    void get_CspName(ZdString &out);
    const char *cspName();
    void get_IssuerC(ZdString &out);
    const char *issuerC();
    void get_IssuerCN(ZdString &out);
    const char *issuerCN();
    void get_IssuerDN(ZdString &out);
    const char *issuerDN();
    void get_IssuerE(ZdString &out);
    const char *issuerE();
    void get_IssuerL(ZdString &out);
    const char *issuerL();
    void get_IssuerO(ZdString &out);
    const char *issuerO();
    void get_IssuerOU(ZdString &out);
    const char *issuerOU();
    void get_IssuerS(ZdString &out);
    const char *issuerS();
    void get_KeyContainerName(ZdString &out);
    const char *keyContainerName();
    void get_OcspUrl(ZdString &out);
    const char *ocspUrl();
    void get_Rfc822Name(ZdString &out);
    const char *rfc822Name();
    void get_SerialNumber(ZdString &out);
    const char *serialNumber();
    void get_Sha1Thumbprint(ZdString &out);
    const char *sha1Thumbprint();
    void get_SubjectC(ZdString &out);
    const char *subjectC();
    void get_SubjectCN(ZdString &out);
    const char *subjectCN();
    void get_SubjectDN(ZdString &out);
    const char *subjectDN();
    void get_SubjectE(ZdString &out);
    const char *subjectE();
    void get_SubjectKeyId(ZdString &out);
    const char *subjectKeyId();
    void get_SubjectL(ZdString &out);
    const char *subjectL();
    void get_SubjectO(ZdString &out);
    const char *subjectO();
    void get_SubjectOU(ZdString &out);
    const char *subjectOU();
    void get_SubjectS(ZdString &out);
    const char *subjectS();
    // RFC 822 dates in UTC.
    void get_ValidFromStr(ZdString &out);
    const char *validFromStr();
    void get_ValidToStr(ZdString &out);
    const char *validToStr();

    // --- Loading ---
    bool LoadByCommonName(const char *commonName);
    bool LoadByEmailAddress(const char *emailAddress);
    bool LoadByIssuerAndSerialNumber(const char *issuer, const char *serialNumber);
    bool LoadFromBase64(const char *text);
    bool LoadFromBinary(ZdByteData &der);
    // The bytes are read where they stand; the last-call flag stays false.
    bool LoadFromBinary2(const unsigned char *bytes, uint32_t count);
    bool LoadFromFile(const char *path);
    // The text must begin with "-----BEGIN CERTIFICATE-----".
    bool LoadPem(const char *text);
    bool LoadPfxData(ZdByteData &pfx, const char *password);
    bool LoadPfxData2(const unsigned char *bytes, uint32_t count, const char *password);
    bool LoadPfxFile(const char *pfxPath, const char *password);
    bool SetFromEncoded(const char *text);
    bool PemFileToDerFile(const char *fromPath, const char *toPath);

    // --- Export ---
    bool ExportCertDer(ZdByteData &out);
    bool ExportCertDERFile(const char *path);
    bool ExportCertPEM(ZdString &out);
    const char *exportCertPEM();
    bool ExportCertPEMFile(const char *path);
    bool ExportCertXml(ZdString &out);
    const char *exportCertXml();
    bool ExportToPfxData(const char *password, bool includeCertChain, ZdByteData &out);
    bool ExportToPfxFile(const char *pfxFilename, const char *password, bool includeCertChain);
    bool SaveToFile(const char *path);
    // The DER as base64.
    bool GetEncoded(ZdString &out);
    const char *getEncoded();
    const char *encoded();
    bool GetExtensionAsXml(const char *oid, ZdString &out);
    const char *getExtensionAsXml(const char *oid);
    const char *extensionAsXml(const char *oid);
    bool GetSpkiFingerprint(const char *hashAlg, const char *encoding, ZdString &out);
    const char *getSpkiFingerprint(const char *hashAlg, const char *encoding);
    const char *spkiFingerprint(const char *hashAlg, const char *encoding);

    // --- Keys ---
    // These leave the last-call flag false whatever they answer.
    bool HasPrivateKey();
    bool VerifySignature();
    // The revocation status; -1 when it cannot be checked.
    int CheckRevoked();
    bool GetPrivateKeyPem(ZdString &out);
    const char *getPrivateKeyPem();
    const char *privateKeyPem();
    bool SetPrivateKey(ZdPrivateKey &key);
    bool SetPrivateKeyPem(const char *pem);
    bool LinkPrivateKey(const char *keyContainer, bool machineKeyset, bool forSigning);
    // The vault's certificates join this object's sources (for its chains); the certificate stays.
    bool UseCertVault(ZdXmlCertVault &vault);

    // --- New objects, or null ---
    ZdPrivateKey *ExportPrivateKey();
    ZdPublicKey *ExportPublicKey();
    ZdCert *FindIssuer();
    ZdCertChain *GetCertChain();
    ZdDateTime *GetValidFromDt();
    ZdDateTime *GetValidToDt();
};
