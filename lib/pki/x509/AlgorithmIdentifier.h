// One X.509 / PKCS AlgorithmIdentifier with the parameters the containers
// need: the IV of a CBC cipher, RC2/RC4 key lengths, the PKCS#12 PBE salt and
// iteration count, and the hash of RSAES-OAEP and RSASSA-PSS. Belongs to one
// operation on one thread (no lock).
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class Asn1;
class ClsXml;
class LogBase;
class _zdCrypt;
class _zdSymSettings;

class AlgorithmIdentifier : public ZandrelObject {
public:
    AlgorithmIdentifier() = default;
    ~AlgorithmIdentifier() override = default;
    uint32_t getHeapSize() const override { return m_salt.getHeapSize() + m_iv.getHeapSize(); }

    static AlgorithmIdentifier *create();

    // From the XML form of an AlgorithmIdentifier SEQUENCE (the handle stays on
    // it); appends to the IV and salt, so it is meant for a fresh object.
    bool loadXml(ClsXml &xml, LogBase &log);
    void logParams(LogBase &log) const;
    bool setDigestOid(int hashId);
    // False for an id without a digest OID (out left empty).
    static bool hashIdToOid(int hashId, StringBuffer &out);
    // RFC 2268's parameter version back to the effective key bits (a version of
    // 256 or more is the bits); 0 for a version it does not define.
    static int rc2BitsOfVersion(uint32_t version);
    // SEQUENCE { OID, NULL }; an empty OID becomes SHA-1's first.
    Asn1 *toDigestAsn();
    bool setPbeParams(const char *oid, const unsigned char *salt, uint32_t saltLen, int iterations);
    // Chooses OID, key length and a fresh random IV for a cipher id (2 AES,
    // 7 DES/3DES, 8 RC2, 9 RC4); false when no random bytes could be drawn.
    bool setPkcs7EncryptionAlg(int cipherId, int keySize, LogBase &log);
    Asn1 *toEncryptionAsn(LogBase &log);
    static Asn1 *pssAlgIdAsn(const char *hashOid, int saltLen);
    // The MGF1 parameter names the OAEP hash whenever it is not SHA-1 (the
    // default), since the RSA code masks with the OAEP hash.
    static Asn1 *oaepAlgIdAsn(const char *hashOid);
    // A new cipher for the OID, with the settings filled; null for an unknown
    // OID. With record, the choice is appended to the log's JSON document.
    _zdCrypt *getByAlgorithmIdentifier(_zdSymSettings &settings, bool record, LogBase &log);

    StringBuffer m_oid;
    DataBuffer m_salt;
    int32_t m_numIterations = 0;
    DataBuffer m_iv;
    int32_t m_keyLengthInBits = 0;
    int32_t m_rsaPaddingHashAlg = 1;

private:
    static void recordDecryptChoice(const char *name, int keyBits, LogBase &log);
};
