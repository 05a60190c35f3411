// One PKCS#7 (CMS) message: a ContentInfo whose content type selects exactly
// one content object. Messages are read through the XML form of ASN.1, with
// OCTET STRINGs over 256 bytes kept in an outside list of raw buffers while
// the message is in that form. A message takes no lock: one thread uses it
// at a time.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class Asn1;
class CertMgr;
class Certificate;
class _clsCades;
class ClsXml;
class DataBuffer;
class DataSource;
class LogBase;
class SystemCerts;
class ZandrelX509;
class Pkcs7_Data;
class Pkcs7_DigestedData;
class Pkcs7_EncryptedData;
class Pkcs7_EnvelopedData;
class Pkcs7_SeData;
class Pkcs7_SignedData;

class Pkcs7 : public ZandrelCritSec, public ZandrelObject {
public:
    // Content types: the last arc of 1.2.840.113549.1.7.N.
    enum : int32_t { kNone = 0, kData = 1, kSigned = 2, kEnveloped = 3, kSignedEnveloped = 4, kDigested = 5,
                     kEncrypted = 6 };

    Pkcs7();
    ~Pkcs7() override;
    Pkcs7(const Pkcs7 &) = delete;
    Pkcs7 &operator=(const Pkcs7 &) = delete;

    void clear();
    int32_t getContentType() const { return contentType; }

    // The bytes of the octets element the handle stands on, appended to out:
    // base64 content, or the outside entry its index names (src="ext"). With
    // take, the entry's memory moves to out and the entry is left empty.
    static bool getOctetsFromXml(ClsXml &xml, ExtPtrArray *outsideList, bool take, DataBuffer &out, LogBase &log);

    // --- Loading (Pkcs7Load.cpp) ---
    // typeHint (2..6) names the content of a bare structure that starts with
    // INTEGER 0; the certificates of a SignedData go to systemCerts (may be null).
    bool loadPkcs7Der(DataBuffer &der, bool mayReleaseDer, const char *password, int32_t typeHint,
                      bool &revertToCryptoApi, SystemCerts *systemCerts, LogBase &log);
    bool loadPkcs7Xml(StringBuffer &xmlText, ExtPtrArray *outsideList, bool clearText, const char *password,
                      bool &revertToCryptoApi, LogBase &log);
    bool extractCertsFromSignedData(const DataBuffer &der, SystemCerts *systemCerts, LogBase &log);
    bool extractAuthAttrDer(Asn1 *signedData, LogBase &log);
    // Empties out, then the content's bytes (data and encrypted data only).
    void getData(DataBuffer &out, LogBase &log);

    // --- Signer queries (0, null or false without signed data) ---
    int32_t numSignerCerts() const;
    ZandrelX509 *getSignerCert(int32_t index) const;
    bool getSigningTime(int32_t index, StringBuffer &out) const;
    bool getSignerSignature(int32_t index, DataBuffer &out) const;

    // --- Verification (Pkcs7Verify.cpp) ---
    // Off by default: a true result then means the signatures are consistent
    // with the certificates the message names, not that those certificates are
    // trusted. On, every signing certificate's chain must verify as well.
    void setVerifySignerCerts(bool on) { m_verifySignerCerts = on; }
    bool verifyDetachedSignature(DataSource &content, SystemCerts &systemCerts, LogBase &log);
    bool verifyOpaqueSignature(DataBuffer &out, SystemCerts &systemCerts, LogBase &log);
    bool unEnvelope3(bool signatureOnly, SystemCerts &systemCerts, DataBuffer &out, DataBuffer &certDer,
                     bool &notExportable, bool &wasSigned, LogBase &log);

    // --- Opening an envelope (Pkcs7EnvelopedData.cpp) ---
    bool UnEnvelope(CertMgr *vault, DataBuffer &out, DataBuffer *certDer, LogBase &log);
    bool unEnvelope2(const char *serialHex, const char *issuerCn, DataBuffer &privateKeyDer, DataBuffer &out,
                     LogBase &log);

    // --- Creation (Pkcs7Sign.cpp, Pkcs7EnvelopeCreate.cpp): DER of Asn1 trees encoded once ---
    // A SignedData over the source, opaque or detached, one SignerInfo per
    // signing certificate (CertificateHolder entries) whose key is held.
    static bool createPkcs7Signature(DataSource &source, bool detached, bool usePss, int hashAlg,
                                     bool includeCertChain, bool includeRootCert, _clsCades &cades,
                                     ExtPtrArray &signingCerts, SystemCerts &systemCerts, DataBuffer &out,
                                     LogBase &log);
    static Asn1 *buildIssuerAndSerial(Certificate &cert, LogBase &log);
    static bool addCertToAsn(Certificate &cert, Asn1 &certsNode, LogBase &log);
    // An EnvelopedData for the recipients (CertificateHolder entries) appended to out.
    static bool createPkcs7Enveloped(DataSource &source, bool closeSource, int cipherId, int keyBits,
                                     ExtPtrArray &recipients, int oaepHash, bool usePkcs15, DataBuffer &out,
                                     LogBase &log);
    static Asn1 *buildRecipientInfos(DataBuffer &contentKey, ExtPtrArray &recipients, int oaepHash, bool usePkcs15,
                                     LogBase &log);
    static Asn1 *buildOneRecipientInfo(DataBuffer &contentKey, Certificate &cert, int oaepHash, bool usePkcs15,
                                       LogBase &log);
    static bool bulkEncryptData(DataSource &source, int cipherId, int keyBits, DataBuffer &contentKey,
                                const DataBuffer &iv, DataBuffer &encrypted, LogBase &log);

    Pkcs7_SignedData *getSignedData() const { return signedData; }
    Pkcs7_EnvelopedData *getEnvelopedData() const { return envelopedData; }
    const ExtPtrArray &getAuthAttrDers() const { return authAttrDers; }

private:
    bool dispatch(ClsXml &xml, ExtPtrArray *outsideList, const char *password, bool &revertToCryptoApi,
                  LogBase &log);

    int32_t contentType = kNone;
    Pkcs7_Data *data = nullptr;
    Pkcs7_DigestedData *digestedData = nullptr;
    Pkcs7_EncryptedData *encryptedData = nullptr;
    Pkcs7_EnvelopedData *envelopedData = nullptr;
    Pkcs7_SeData *seData = nullptr;
    Pkcs7_SignedData *signedData = nullptr;
    ExtPtrArray authAttrDers;
    bool m_verifySignerCerts = false;
};
