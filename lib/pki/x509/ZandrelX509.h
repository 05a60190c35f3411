// One parsed X.509 certificate: its DER and the same certificate in the XML
// form of ASN.1, read with path queries. The fields that look-ups and chains
// read on every call (serial, issuer and subject names, key identifiers) are
// taken once per load. Reference counted, starting at 0; every operation but
// the static ones holds the model's lock.
#pragma once

#include <cstdint>
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class Asn1;
class ClsXml;
class CertificateStore;
struct CertDerParts;
class LogBase;
class SystemCerts;
class ZandrelSysTime;
class rsa_key;

class ZandrelX509 : public RefCountedObject {
public:
    ~ZandrelX509() override;
    ZandrelX509(const ZandrelX509 &) = delete;
    ZandrelX509 &operator=(const ZandrelX509 &) = delete;

    static ZandrelX509 *create();

    // --- Loading ---
    bool loadX509Der(const DataBuffer &der, LogBase &log);
    // A certificate, or a PKCS#7 SignedData whose first certificate is loaded.
    // With sysCerts given, every member of a p7b is also added there.
    bool loadX509DerAlt(const unsigned char *bytes, uint32_t n, SystemCerts *sysCerts, LogBase &log);

    // True after a load that succeeded.
    bool isLoaded() const { return m_loaded; }

    // --- Whole certificate ---
    uint32_t getDerSize();
    void getDer(DataBuffer &out);
    bool getXml(XString &out);
    bool saveXml(XString &path);
    void getSha1Thumbprint(DataBuffer &out);
    void getSha1ThumbprintHex(XString &out);

    // --- Fields ---
    bool getSerialNumber(XString &out);
    bool getSerialHex(XString &out);
    bool getVersion(XString &out);
    bool getTbsSignatureAlgOid(XString &out);
    bool getSignatureAlgOid(XString &out);
    bool getPublicKeyAlgOid(XString &out);
    bool getSignatureValue(DataBuffer &out);
    bool getSpkiXml(StringBuffer &out);

    // --- Names ---
    static bool appendRdn(ClsXml &set, bool withNames, XString &out, LogBase &log);
    bool getDN(bool subject, bool withNames, XString &out, LogBase &log);
    Asn1 *getDnAsn(bool subject, LogBase &log);
    bool getIssuerPart(const char *oid, XString &out, LogBase &log);
    bool getSubjectPart(const char *oid, XString &out, LogBase &log);
    bool isSelfIssued(LogBase &log);
    // This certificate's issuer DN text equals the other's subject DN text.
    bool isIssuedBy(ZandrelX509 &other, LogBase &log);
    bool issuerCnMatchesSubjectCnOf(ZandrelX509 &other, LogBase &log);
    bool matchesSerialAndIssuerCn(const char *issuerCn, const char *serialHex, LogBase &log);
    bool getIssuerCN(XString &out, LogBase &log) { return getIssuerPart("2.5.4.3", out, log); }
    bool getIssuerO(XString &out, LogBase &log) { return getIssuerPart("2.5.4.10", out, log); }
    bool getIssuerOU(XString &out, LogBase &log) { return getIssuerPart("2.5.4.11", out, log); }
    bool getIssuerC(XString &out, LogBase &log) { return getIssuerPart("2.5.4.6", out, log); }
    bool getIssuerS(XString &out, LogBase &log) { return getIssuerPart("2.5.4.8", out, log); }
    bool getIssuerL(XString &out, LogBase &log) { return getIssuerPart("2.5.4.7", out, log); }
    bool getIssuerE(XString &out, LogBase &log) { return getIssuerPart("1.2.840.113549.1.9.1", out, log); }
    bool getIssuerSerialNumberAttr(XString &out, LogBase &log) { return getIssuerPart("2.5.4.5", out, log); }
    bool getSubjectCN(XString &out, LogBase &log) { return getSubjectPart("2.5.4.3", out, log); }
    bool getSubjectO(XString &out, LogBase &log) { return getSubjectPart("2.5.4.10", out, log); }
    bool getSubjectOU(XString &out, LogBase &log) { return getSubjectPart("2.5.4.11", out, log); }
    bool getSubjectC(XString &out, LogBase &log) { return getSubjectPart("2.5.4.6", out, log); }
    bool getSubjectS(XString &out, LogBase &log) { return getSubjectPart("2.5.4.8", out, log); }
    bool getSubjectL(XString &out, LogBase &log) { return getSubjectPart("2.5.4.7", out, log); }
    bool getSubjectE(XString &out, LogBase &log) { return getSubjectPart("1.2.840.113549.1.9.1", out, log); }

    // --- Validity ---
    static bool parseAsnTime(const char *text, bool generalized, ZandrelSysTime &out);
    bool getUtcTimeAt(const char *path, ZandrelSysTime &out, LogBase &log);
    bool getGeneralizedTimeAt(const char *path, ZandrelSysTime &out, LogBase &log);
    bool getValidFrom(ZandrelSysTime &out, LogBase &log);
    bool getValidTo(ZandrelSysTime &out, LogBase &log);
    // Also true when either date cannot be read.
    bool isOutsideValidityPeriod(LogBase &log);

    // --- Extensions ---
    bool getExtensionDer(const char *oid, DataBuffer &out, LogBase &log);
    bool getExtensionXml(const char *oid, StringBuffer &out, LogBase &log);
    bool getSubjectKeyIdentifier(StringBuffer &out, LogBase &log);
    bool getAuthorityKeyIdentifier(StringBuffer &out, LogBase &log);
    bool getRfc822Name(XString &out, LogBase &log);
    bool getEmailAddress(XString &out, LogBase &log);

    // --- Summary XML (children appended to parent) ---
    bool x509ToXmlInfo(ClsXml &parent, LogBase &log);

    // --- Keys and signatures ---
    bool verifyCertSignature(ZandrelX509 *issuer, LogBase &log);
    // This certificate's signature checked with the issuer's key; trust plays no part.
    bool signatureMadeBy(ZandrelX509 &issuer, LogBase &log);
    // Whether this certificate's key made the signature over parts.tbs with the
    // algorithm sigOid (the outer AlgorithmIdentifier of parts).
    bool verifySignedParts(const CertDerParts &parts, const char *sigOid, LogBase &log);
    bool x509_getPublicKey(DataBuffer &out, LogBase &log);
    // The certificate's RSA key, parsed once and kept (with its arithmetic set-up)
    // for checking what it signed; null when the key is no RSA key.
    std::shared_ptr<const rsa_key> rsaPublicKey(LogBase &log);
    bool x509GetKeyModulus(StringBuffer &out, LogBase &log);
    bool getSpkiDer(DataBuffer &out, LogBase &log);
    bool getSpkiFingerprint(const StringBuffer &hashName, const StringBuffer &encoding, XString &out, LogBase &log);
    bool matchesPinSet(XString &pinSet, LogBase &log);
    // exact, when given, tells whether the root found is this certificate byte for byte.
    bool isFoundInAnyTrustedCaRootsStore(LogBase &log, bool *exact = nullptr);
    bool isInCertStore(CertificateStore &store, LogBase &log, bool *exact = nullptr);
    // Whether rootDer, a trusted root found under this certificate's subject
    // DN, is this certificate or one with the same public key.
    bool isTrustedRootCert(const DataBuffer &rootDer, LogBase &log);

private:
    ZandrelX509();
    void clearCaches();
    void cacheFields();
    // The content at a path from the root; the document is back on its root after.
    bool queryText(const char *path, StringBuffer &out);
    // Moves the document to the element at path; false leaves it on the root.
    bool navigate(const char *path);
    void toRoot();
    bool dnText(bool subject, bool withNames, XString &out, LogBase &log);
    bool dnPart(bool subject, const char *oid, XString &out, LogBase &log);
    bool extensionDerLocked(const char *oid, DataBuffer &out, LogBase &log);
    bool keyIdLocked(bool authority, StringBuffer &out);
    bool validityTime(int index, ZandrelSysTime &out, LogBase &log);
    bool spkiDerLocked(LogBase &log);
    bool publicKeyLocked(DataBuffer &out, LogBase &log);
    // exact: whether the trusted root is this certificate byte for byte.
    bool trustSelfSigned(LogBase &log, bool &exact);
    bool nameSummary(ClsXml &parent, bool subject, LogBase &log);
    bool publicKeySummary(ClsXml &parent, LogBase &log);

    DataBuffer cachedPublicKey;
    DataBuffer cachedSpkiDer;
    std::shared_ptr<const rsa_key> cachedRsaKey;
    DataBuffer der;
    ClsXml *tree;
    XString m_subjectValues;
    XString m_issuerValues;
    XString m_subjectNamed;
    XString m_issuerNamed;
    StringBuffer m_serial;
    StringBuffer m_subjectKeyId;
    StringBuffer m_authorityKeyId;
    StringBuffer m_signatureAlgOid;
    StringBuffer m_keyAlgOid;
    bool m_loaded = false;
};
