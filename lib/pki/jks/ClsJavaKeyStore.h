// The Java key store object: private keys (protected, with their chains),
// trusted certificates and sealed secret keys of a JKS or JCEKS store, each
// with an alias and a creation date; loaded from and written to the store
// image, and converted to and from PFX, PEM and JWK sets.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ClsBase.h"
#include "pki/certstore/SystemCerts.h"

class Certificate;
class ClsCert;
class ClsCertChain;
class ClsJsonObject;
class ClsPem;
class ClsPfx;
class ClsPrivateKey;
class ClsStringBuilder;
class ClsXmlCertVault;
class DataBuffer;
class JksPrivateKey;
class XString;

// The list codes of RemoveEntry and SetAlias; the image's entry tags differ (JksTag).
enum class JksListCode : int32_t { TrustedCert = 1, PrivateKey = 2 };

class ClsJavaKeyStore : public ClsBase, public SystemCertsHolder {
public:
    static constexpr int32_t kClassId = 11;
    // An image with more entries is refused before any is read.
    static constexpr uint32_t kMaxEntries = 10000;

    ClsJavaKeyStore();
    ~ClsJavaKeyStore() override;
    static ClsJavaKeyStore *createNew();
    void resetContent() override;

    // --- Properties ---
    int32_t get_NumPrivateKeys();
    int32_t get_NumTrustedCerts();
    int32_t get_NumSecretKeys();
    bool get_RequireKeyedDigest();
    void put_RequireKeyedDigest(bool on);
    bool get_MustReachRoot();
    void put_MustReachRoot(bool on);

    // --- Entries (ClsJavaKeyStore.cpp) ---
    bool AddPrivateKey(ClsCert &cert, XString &alias, XString &password);
    bool AddTrustedCert(ClsCert &cert, XString &alias);
    bool AddSecretKey(XString &encodedKey, XString &encoding, XString &algorithm, XString &alias, XString &password);
    ClsPrivateKey *GetPrivateKey(XString &password, int32_t index);
    ClsPrivateKey *FindPrivateKey(XString &password, XString &alias, bool caseSensitive);
    bool GetPrivateKeyAlias(int32_t index, XString &out);
    ClsCertChain *GetCertChain(int32_t index);
    ClsCertChain *FindCertChain(XString &alias, bool caseSensitive);
    ClsCert *GetTrustedCert(int32_t index);
    ClsCert *FindTrustedCert(XString &alias, bool caseSensitive);
    bool GetTrustedCertAlias(int32_t index, XString &out);
    bool GetSecretKey(XString &password, int32_t index, XString &encoding, XString &out);
    bool GetSecretKeyAlias(int32_t index, XString &out);
    bool RemoveEntry(int32_t entryType, int32_t index);
    bool SetAlias(int32_t entryType, int32_t index, XString &alias);
    bool ChangePassword(int32_t index, XString &oldPassword, XString &newPassword);
    // Adds the vault's certificates, with their keys, to this object's source.
    bool UseCertVault(ClsXmlCertVault &vault);

    bool addJksPrivateKey(bool ignoreGivenAlias, ClsPfx *source, ClsCert &cert, XString &alias, XString &password,
                          LogBase &log);
    bool addPrivateKey2(ClsPrivateKey &key, ClsCertChain &chain, XString &alias, XString &password, LogBase &log);
    bool addTrustedCert(ClsCert &cert, XString &alias, LogBase &log);
    bool addTrustedCertificate(Certificate *cert, const char *alias, LogBase &log);
    bool addSecretKey(XString &encodedKey, XString &encoding, XString &algorithm, XString &alias, XString &password,
                      LogBase &log);
    ClsPrivateKey *getPrivateKeyAt(XString &password, int32_t index, LogBase &log);
    bool getPrivateKeyAliasAt(int32_t index, XString &out);
    ClsCertChain *getCertChainAt(int32_t index, LogBase &log);
    ClsCert *getTrustedCertAt(int32_t index, LogBase &log);

    // --- The store image (ClsJavaKeyStoreFile.cpp) ---
    bool LoadFile(XString &password, XString &path);
    bool LoadBinary(XString &password, DataBuffer &bytes);
    bool LoadEncodedString(XString &password, XString &encoded, XString &encoding);
    bool ToFile(XString &password, XString &path);
    bool ToBinary(XString &password, DataBuffer &out);
    bool ToEncodedString(XString &password, XString &encoding, XString &out);
    // All or nothing: on any failure the store is left empty.
    bool loadJksBinary(XString &password, const DataBuffer &image, LogBase &log);
    bool jksToDb(XString &password, DataBuffer &out, LogBase &log);

    // --- Conversions (ClsJavaKeyStoreConvert.cpp) ---
    bool AddPfx(ClsPfx &pfx, XString &alias, XString &password);
    ClsPfx *ToPfx(XString &password);
    ClsPem *ToPem(XString &password);
    bool LoadJwkSet(XString &password, ClsJsonObject &jwkSet);
    bool ToJwkSet(XString &password, ClsStringBuilder &out);
    bool addPfx(ClsPfx &pfx, XString &alias, XString &password, LogBase &log);
    bool addClsPem(ClsPem &pem, XString &alias, XString &password, LogBase &log);

private:
    // The image pieces (ClsJavaKeyStoreFile.cpp).
    bool readEntries(const DataBuffer &image, uint32_t &offset, LogBase &log);
    bool readEntry(const DataBuffer &image, uint32_t &offset, LogBase &log);
    bool checkKeyedDigest(XString &password, const DataBuffer &image, uint32_t end, LogBase &log);
    bool writePrivateKeyEntry(int32_t index, DataBuffer &out);
    bool writeTrustedCertEntry(int32_t index, DataBuffer &out);
    bool writeSecretKeyEntry(int32_t index, DataBuffer &out);
    bool writeJksCert(Certificate &cert, const StringBuffer &certType, DataBuffer &out);
    bool writeEntryHead(uint32_t tag, const StringBuffer &alias, int64_t date, DataBuffer &out);

    // Entries (ClsJavaKeyStore.cpp).
    bool appendPrivateKey(ClsPrivateKey &key, ExtPtrArray &chain, const StringBuffer &alias, XString &password,
                          LogBase &log);
    ExtPtrArray *listByCode(int32_t entryType, int32_t index, LogBase &log);
    bool reKey(JksPrivateKey &entry, XString &oldPassword, XString &newPassword, LogBase &log);
    // The conversions' passes (ClsJavaKeyStoreConvert.cpp). Every private key
    // (opened with the password, with its chain), then every trusted
    // certificate; false at the first that does not convert, its alias logged.
    bool eachEntryInto(XString &password, const std::function<bool(ClsPrivateKey &, ClsCertChain &)> &addKey,
                       const std::function<bool(Certificate &)> &addCert, LogBase &log);
    bool secretKeysToJwk(XString &password, StringBuffer &out, bool &first, LogBase &log);
    bool privateKeysToJwk(XString &password, StringBuffer &out, bool &first, LogBase &log);
    bool loadJwk(ClsJsonObject &jwk, int32_t index, XString &password, LogBase &log);

    int32_t m_jksVersion = 2;
    bool m_requireKeyedDigest = true;
    bool m_mustReachRoot = true;
    ExtPtrArray m_trustedCerts; // JksTrustedCert
    ExtPtrArray m_privateKeys;  // JksPrivateKey
    ExtPtrArray m_secretKeys;   // JksSecretKey
};
