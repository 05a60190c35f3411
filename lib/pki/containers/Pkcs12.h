// The PKCS#12 (PFX, RFC 7292) container: certificates and private keys, each
// with its bag attributes, loaded from PFX DER; and the password side the
// PKCS#7 layer shares: the key derivation of appendix B, the password-based
// encryption built on it, and the check of a PFX's MacData.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZdHashMap.h"
#include "core/objects/ZandrelCritSec.h"

class Asn1;
class CertMgr;
class Certificate;
class ClsXml;
class DataBuffer;
class LogBase;
class SafeBagAttributes;
class UnshroudedKey2;
class XString;
namespace zandrel { class StringBuffer; }

class Pkcs12 : public ZandrelCritSec {
public:
    Pkcs12();
    virtual ~Pkcs12();
    Pkcs12(const Pkcs12 &) = delete;
    Pkcs12 &operator=(const Pkcs12 &) = delete;

    // --- Loading (Pkcs12Read.cpp) ---
    // Replaces the content. False also when a key of the file could not be
    // loaded (each such bag is logged); what was read stays.
    bool pkcs12FromDb(const DataBuffer &pfxDer, const char *passwordUtf8, bool &revertToCryptoApi, LogBase &log);

    // --- Writing (Pkcs12Write.cpp): keys under PKCS#12 PBE 3DES, an HMAC-SHA-1 MAC ---
    bool pkcs12ToDb(XString &password, DataBuffer &out, LogBase &log);
    bool writeAuthenticatedSafe(XString &password, const char *keyOid, DataBuffer &out, LogBase &log);
    bool writeCertSafeContents(DataBuffer &out, LogBase &log);
    bool writePrivateKeySafeContents(XString &password, const char *keyOid, DataBuffer &out, LogBase &log);
    Asn1 *makeCertSafeBag(Certificate *cert, LogBase &log);
    Asn1 *makePrivateKeySafeBag(XString &password, const char *keyOid, UnshroudedKey2 *key, LogBase &log);

    // --- Content (Pkcs12.cpp); certificates and keys handed out are borrowed ---
    void clearPkcs12();
    int32_t numCerts() const { return m_certs.getSize(); }
    Certificate *certAt(int32_t index, LogBase &log) const;
    int32_t numPrivateKeys() const { return m_keys.getSize(); }
    UnshroudedKey2 *privateKeyAt(int32_t index) const;
    // A copy for the caller, or null.
    UnshroudedKey2 *copyPrivateKeyAt(int32_t index) const;
    void copyPrivateKeys(ExtPtrArray &out) const;
    static void keyHashBase64(const DataBuffer &der, zandrel::StringBuffer &out);
    void rememberKeyHash(const DataBuffer &der);
    bool hasKeyHash(const DataBuffer &der) const;
    // Takes the key; a duplicate (same traditional DER) is deleted. False only for null.
    bool addPrivateKeyIfNew(UnshroudedKey2 *key, LogBase &log);
    bool certAlreadyPresent(Certificate *cert, LogBase &log);
    // The chain of a key being added: the first certificate takes the key's
    // local key id and is always added, the others unless their subject is known.
    bool mergeAdditionalCerts(UnshroudedKey2 *key, ExtPtrArray &holders, LogBase &log);
    Certificate *findCertByLocalKeyId(const DataBuffer &id) const;
    // Where a vault keeps a private key (traditional DER) for the certificate of a serial (hex) and issuer CN.
    using PrivateKeyLookup =
        std::function<bool(const char *serialHex, const char *issuerCn, DataBuffer &keyDer, LogBase &log)>;
    // The first certificate with a private key, keys missing here taken from the vault; else the
    // first certificate; null when there is none (borrowed).
    Certificate *getPrimaryCert(const PrivateKeyLookup &vault, LogBase &log) const;
    Certificate *getPrimaryCert(CertMgr &vault, LogBase &log) const;
    // The PEM attribute text of a key (bag then key attributes) or a certificate; false for no such item.
    bool exportItemBagAttributes(bool key, int32_t index, zandrel::StringBuffer &out, LogBase &log);
    void populateWithKeys(LogBase &log);

    // ID bytes of the derivation: cipher key, IV, MAC key.
    enum : unsigned char { kIdKey = 1, kIdIv = 2, kIdMac = 3 };
    // A hostile file could ask for billions of rounds; writers use a few thousand.
    static constexpr int kMaxIterations = 1000000;

    // Exactly n bytes into out (emptied first). The password takes part whole
    // (its UTF-16BE form with the two-byte terminator); with cutForm, only its
    // first 64 bytes, as files written by the old rule derived their keys.
    // nullPassword with an empty password: no password bytes at all.
    static bool deriveKey(XString &password, bool nullPassword, const DataBuffer &salt, unsigned char id,
                          int iterations, const char *hashName, uint32_t n, DataBuffer &out, LogBase &log,
                          bool cutForm = false);

    // CBC (or ARC4) under the derived key and IV; the padding must check. A
    // password that fails and is longer than 31 characters is tried once more
    // in the cut form. A null password means the null-password flag.
    static bool decryptPkcs12(const char *passwordUtf8, const char *hashName, int cipherId, int keyBits,
                              const DataBuffer &salt, int iterations, DataBuffer &in, DataBuffer &out,
                              LogBase &log);
    // ivLen 1 or less: no IV is derived (ARC4).
    static bool encryptPkcs12(XString &password, const char *hashName, int cipherId, int keyBits, int ivLen,
                              const DataBuffer &salt, int iterations, DataBuffer &in, DataBuffer &out,
                              LogBase &log);

    // The MAC check, retried with no password bytes when the password is empty.
    static bool verifyMacWithNullRetry(const DataBuffer &pfxDer, const char *passwordUtf8, bool &usedNullPassword,
                                       LogBase &log);
    static bool verifyHmacIntegrity(const DataBuffer &pfxDer, const char *passwordUtf8, bool nullPassword,
                                    LogBase &log);

    // More than 31 characters: the old rule cut such a password, so a failure retries the cut form.
    static bool isCutByOldRule(XString &password);

private:
    bool loadPkcs12Inner(const DataBuffer &pfxDer, const char *passwordUtf8, bool &revertToCryptoApi, LogBase &log);
    bool getAuthenticatedSafe(ClsXml &pfx, DataBuffer &out);
    bool processContentInfo(ClsXml &info, const char *passwordUtf8, bool &revertToCryptoApi, LogBase &log);
    bool processSafeContents(const DataBuffer &der, const char *passwordUtf8, LogBase &log);
    bool processSafeBag(ClsXml &bag, const char *passwordUtf8, bool &ignored, LogBase &log);
    bool processCertBag(ClsXml &bag, SafeBagAttributes &attrs, LogBase &log);
    bool processKeyBag(ClsXml &bag, SafeBagAttributes &attrs, LogBase &log);
    bool processPkcs8ShroudedKeyBag(ClsXml &bag, const char *passwordUtf8, SafeBagAttributes &attrs, LogBase &log);
    bool keepKey(const DataBuffer &pkcs8, SafeBagAttributes &attrs, LogBase &log);
    static void getSafeBagAttributes(ClsXml &bag, SafeBagAttributes &attrs, LogBase &log);
    void rememberSubjects(LogBase &log);

    static bool cryptOnce(bool encrypting, XString &password, bool nullPassword, bool cutForm, const char *hashName,
                          int cipherId, int keyBits, int ivLen, const DataBuffer &salt, int iterations,
                          DataBuffer &in, DataBuffer &out, LogBase &log);

    _zdHashMap m_known;
    ExtPtrArray m_certs; // CertificateHolder
    ExtPtrArray m_keys;  // UnshroudedKey2
    int32_t m_keyFailures = 0;
};
