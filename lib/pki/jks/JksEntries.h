// The three entry kinds of a Java key store (JKS, JCEKS) and the readers of
// their bodies. All numbers of the format are big-endian; texts are a 16-bit
// byte count and the bytes, kept exactly as stored.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class CertificateHolder;
class ClsJsonObject;
class LogBase;
class XString;
class _zdSha1;

// The codes of the entry tags in the image. The public methods that name a
// list use other codes (JksListCode).
enum class JksTag : uint32_t { PrivateKey = 1, TrustedCert = 2, SecretKey = 3 };

class JksPrivateKey : public NonRefCountedObj {
public:
    JksPrivateKey() { certChain.setOwnsItems(true); }
    ~JksPrivateKey() override { protectedKey.secureClear(); }

    // Appends "x5c": the chain's certificates as one-line base64 DER, in stored order.
    bool addX5c(ClsJsonObject &json, LogBase &log);

    StringBuffer alias;
    int64_t date = 0;
    ExtPtrArray certChain; // CertificateHolder
    DataBuffer protectedKey; // EncryptedPrivateKeyInfo DER
};

class JksTrustedCert : public NonRefCountedObj {
public:
    JksTrustedCert() = default;
    ~JksTrustedCert() override;
    JksTrustedCert(const JksTrustedCert &) = delete;
    JksTrustedCert &operator=(const JksTrustedCert &) = delete;

    CertificateHolder *cert = nullptr; // owned
    StringBuffer alias;
    StringBuffer certType; // version-2 stores only
    int64_t date = 0;
};

// A symmetric key sealed in a Java-serialized SealedObjectForKeyProtector.
class JksSecretKey : public NonRefCountedObj {
public:
    JksSecretKey() { encryptedContent.setSecure(true); }
    ~JksSecretKey() override = default;

    // Password in the ANSI code page; the algorithm name is trimmed in place.
    bool sealKey(const char *password, const DataBuffer &key, StringBuffer &algorithm, LogBase &log);
    // The key goes to a secure buffer; after a failure the outputs are not to be used.
    bool unsealKey(const char *password, DataBuffer &key, StringBuffer &algorithm, LogBase &log);
    // The outer serialized stream (the body of a tag-3 entry).
    bool writeSealedObject(DataBuffer &out) const;

    StringBuffer alias;
    int64_t date = 0;
    DataBuffer encodedParams;
    StringBuffer encodedParamsXml;
    DataBuffer encryptedContent;
    StringBuffer paramsAlg;
    StringBuffer sealAlg;
};

// The entry at index of a list of one entry kind, or null.
template <class Entry> Entry *jksEntryAt(const ExtPtrArray &list, int32_t index)
{
    return static_cast<Entry *>(list.elementAt(index));
}

// --- Readers and writers of the format's pieces ---
// Appends one text to text (the caller empties it).
bool readJksUtf8(const DataBuffer &data, uint32_t &offset, StringBuffer &text, LogBase &log);
// False for a text longer than 65535 bytes (a count has 16 bits).
bool writeJksUtf8(const StringBuffer &text, DataBuffer &out);
// One certificate item; the DER is parsed on first use.
CertificateHolder *readJksCert(int32_t version, const DataBuffer &data, uint32_t &offset, StringBuffer &certType,
                               LogBase &log);
JksPrivateKey *readProtectedKey(int32_t version, const DataBuffer &data, uint32_t &offset, LogBase &log);
JksSecretKey *readSecretKey(int32_t version, const DataBuffer &data, uint32_t &offset, LogBase &log);

// The keyed digest that closes a store: SHA-1 over the password (UTF-16BE),
// "Mighty Aphrodite" and the image.
void addKeyedDigestPrefix(XString &password, _zdSha1 &sha1);
bool verifyKeyedDigest(XString &password, const DataBuffer &data, uint32_t n, LogBase &log);
