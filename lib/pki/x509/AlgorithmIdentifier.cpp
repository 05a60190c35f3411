/*
 * Translates between cipher, hash and padding choices and the ASN.1 AlgorithmIdentifier structures
 * that name them. For encryption, a setter fills the OID and its parameters and toEncryptionAsn
 * then writes them, so the setter must run first. For decryption, getByAlgorithmIdentifier goes
 * the other way, from the stored OID, IV and key length to cipher settings and a cipher object.
 * The OID decides which of the other fields count. The PSS and OAEP builders work from their
 * arguments alone.
 */
#include "pki/x509/AlgorithmIdentifier.h"

#include "json/ClsJsonObject.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/cipher/SymSettings.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "json/ClsJsonObject.h"
#include "pki/asn1/Asn1.h"

namespace {

const char kOaep[] = "1.2.840.113549.1.1.7";
const char kPss[] = "1.2.840.113549.1.1.10";
const char kMgf1[] = "1.2.840.113549.1.1.8";
const char kRc2Cbc[] = "1.2.840.113549.3.2";
const char kAes128[] = "2.16.840.1.101.3.4.1.2";
const char kAes192[] = "2.16.840.1.101.3.4.1.22";
const char kAes256[] = "2.16.840.1.101.3.4.1.42";
const char kDesCbc[] = "1.3.14.3.2.7";
const char kDesEde3[] = "1.2.840.113549.3.7";
const char kRc4[] = "1.2.840.113549.3.4";
const char kRsaEncryption[] = "1.2.840.113549.1.1.1";
// A prefix shared by the PKCS #12 password-based algorithms, so it is matched with beginsWith,
// unlike the complete OIDs around it.
const char kPkcs12Pbe[] = "1.2.840.113549.1.12.1";
const char kSha1[] = "1.3.14.3.2.26";

// RFC 2268's parameter version for an effective key length.
int rc2Version(int bits)
{
    // Lengths from 256 bits up stand for themselves, and shorter ones go through the table: 40
    // bits is written as 160 and 64 as 120. Unlisted shorter lengths get 58, the value for 128
    // bits. Keep this in step with rc2BitsOfVersion, which reads the values back.
    if (bits >= 256)
        return bits;
    switch (bits) {
    case 40: return 160;
    case 56: return 52;
    case 64: return 120;
    default: return 58;
    }
}

Asn1 *hashAlgorithm(const char *hashOid) { return Asn1::withChildren(Asn1::newSequence(), {Asn1::newOid(hashOid)}); }

Asn1 *explicitTag(uint32_t tag, Asn1 *inner) { return Asn1::withChildren(Asn1::newContextConstructed(tag), {inner}); }

bool freshRandom(uint32_t n, DataBuffer &out, LogBase &log)
{
    out.clearData();
    return ZandrelRand::genRandomBytesLogged(n, out, log);
}

} // namespace

// The nothrow form returns null when memory runs out, so the result needs a test.
AlgorithmIdentifier *AlgorithmIdentifier::create() { return new (std::nothrow) AlgorithmIdentifier(); }

int AlgorithmIdentifier::rc2BitsOfVersion(uint32_t version)
{
    // The inverse of rc2Version: 160 gives 40 bits, 58 gives 128, and 256 or more is already the
    // length. Zero means the version is unknown and must not be used as a key length.
    if (version >= 256)
        return int(version);
    switch (version) {
    case 160: return 40;
    case 52: return 56;
    case 120: return 64;
    case 58: return 128;
    default: return 0;
    }
}

bool AlgorithmIdentifier::hashIdToOid(int hashId, StringBuffer &out)
{
    // An id outside the table returns false with out empty. As setDigestOid passes m_oid here, an
    // unknown hash also wipes the OID that was set before.
    out.clear();
    static const struct {
        int id;
        const char *oid;
    } kDigests[] = {{kHashSha1, kSha1},
                    {kHashSha384, "2.16.840.1.101.3.4.2.2"},
                    {kHashSha512, "2.16.840.1.101.3.4.2.3"},
                    {kHashMd2, "1.2.840.113549.2.2"},
                    {kHashMd5, "1.2.840.113549.2.5"},
                    {kHashSha256, "2.16.840.1.101.3.4.2.1"},
                    {kHashGost, "1.2.643.2.2.9"}};
    for (const auto &d : kDigests)
        if (d.id == hashId)
            return out.append(d.oid);
    return false;
}

bool AlgorithmIdentifier::setDigestOid(int hashId) { return hashIdToOid(hashId, m_oid); }

Asn1 *AlgorithmIdentifier::toDigestAsn()
{
    // The SHA-1 default is stored in m_oid and not just written out, so later calls on this object
    // see it too.
    if (m_oid.isEmpty())
        m_oid.setString(kSha1);
    return Asn1::withChildren(Asn1::newSequence(), {Asn1::newOid(m_oid.getString()), Asn1::newNull()});
}

bool AlgorithmIdentifier::setPbeParams(const char *oid, const unsigned char *salt, uint32_t saltLen, int iterations)
{
    m_oid.setString(oid);
    // Cleared because append would otherwise add the new salt to the old one.
    m_salt.clearData();
    m_salt.append(salt, saltLen);
    m_numIterations = iterations;
    return true;
}

bool AlgorithmIdentifier::setPkcs7EncryptionAlg(int cipherId, int keySize, LogBase &log)
{
    // Parameters of an earlier choice are dropped first, so a reused object does not carry an old
    // salt or IV into the new algorithm.
    m_salt.clearData();
    m_numIterations = 0;
    m_iv.clearData();
    switch (cipherId) {
    case 2:
        // Sizes are rounded up to the next AES key length, with 256 as the ceiling: 100 gives 128,
        // 129 gives 192 and 193 gives 256.
        m_oid.setString(keySize <= 128 ? kAes128 : keySize > 192 ? kAes256 : kAes192);
        m_keyLengthInBits = keySize <= 128 ? 128 : keySize > 192 ? 256 : 192;
        // The IV is one cipher block long: 16 bytes for AES, 8 for the DES and RC2 cases below.
        return freshRandom(16, m_iv, log);
    case 7:
        // 40 asks for single DES, whose key is eight bytes: a shorter content
        // key is one the DES cipher (and every recipient) refuses.
        m_oid.setString(keySize > 40 ? kDesEde3 : kDesCbc);
        // These lengths include the DES parity bits, so they stand for keys of 24 and 8 bytes.
        m_keyLengthInBits = keySize > 40 ? 192 : 64;
        return freshRandom(8, m_iv, log);
    case 8:
        m_oid.setString(kRc2Cbc);
        m_keyLengthInBits = keySize;
        return freshRandom(8, m_iv, log);
    case 9:
        m_oid.setString(kRc4);
        m_keyLengthInBits = keySize;
        // RC4 is a stream cipher without an IV, so m_iv stays empty.
        return true;
    default:
        log.logError("Unsupported encryption algorithm for PKCS7.");
        log.logDataLong("encryptionAlgId", cipherId);
        return false;
    }
}

Asn1 *AlgorithmIdentifier::toEncryptionAsn(LogBase &log)
{
    const char *oid = m_oid.getString();
    Asn1 *params = nullptr;
    if (m_oid.equals(kRsaEncryption) || m_oid.equals(kRc4)) {
        params = Asn1::newNull();
    } else if (m_oid.equals(kOaep) && m_rsaPaddingHashAlg == 1) {
        // RSAES-OAEP-params with every field at its default (RFC 4055 4.1); NULL is not a valid parameter.
        params = Asn1::newSequence();
    } else if (m_oid.equals(kOaep)) {
        StringBuffer hashOid;
        hashIdToOid(m_rsaPaddingHashAlg, hashOid);
        // The OAEP builder returns a complete SEQUENCE with its own OID, so the result skips the
        // wrapping at the end of this method.
        return oaepAlgIdAsn(hashOid.getString());
    } else if (m_oid.equals(kRc2Cbc)) {
        // An IV of the wrong size is replaced and kept in m_iv. The content must be encrypted with
        // the IV written here, so read m_iv after this call, not before.
        if (m_iv.getSize() != 8 && !freshRandom(8, m_iv, log))
            return nullptr;
        params = Asn1::withChildren(Asn1::newSequence(), {Asn1::newIntegerFromInt(rc2Version(m_keyLengthInBits)),
                                                    Asn1::newOctetString(m_iv.getData(), m_iv.getSize())});
    } else if (m_oid.equals(kAes128) || m_oid.equals(kAes192) || m_oid.equals(kAes256) || m_oid.equals(kDesCbc) ||
               m_oid.equals(kDesEde3)) {
        // For these ciphers the parameter is the bare IV, with no SEQUENCE around it as RC2 has
        // for its version number.
        params = Asn1::newOctetString(m_iv.getData(), m_iv.getSize());
    } else if (m_oid.beginsWith(kPkcs12Pbe)) {
        params = Asn1::withChildren(Asn1::newSequence(), {Asn1::newOctetString(m_salt.getData(), m_salt.getSize()),
                                                    Asn1::newIntegerFromInt(m_numIterations)});
    } else {
        log.logError("Unrecognized encryption algorithm OID");
        log.logDataSb("oid", m_oid);
        return nullptr;
    }
    return Asn1::withChildren(Asn1::newSequence(), {Asn1::newOid(oid), params});
}

Asn1 *AlgorithmIdentifier::pssAlgIdAsn(const char *hashOid, int saltLen)
{
    // One hash serves both the message and MGF1. Each use builds a new node, because each is
    // attached under a different parent.
    Asn1 *mgf = Asn1::withChildren(Asn1::newSequence(), {Asn1::newOid(kMgf1), hashAlgorithm(hashOid)});
    Asn1 *params = Asn1::withChildren(Asn1::newSequence(), {explicitTag(0, hashAlgorithm(hashOid)), explicitTag(1, mgf),
                                                      explicitTag(2, Asn1::newIntegerFromInt(saltLen))});
    return Asn1::withChildren(Asn1::newSequence(), {Asn1::newOid(kPss), params});
}

Asn1 *AlgorithmIdentifier::oaepAlgIdAsn(const char *hashOid)
{
    Asn1 *params = Asn1::newSequence();
    // Until params is attached to the final SEQUENCE nothing else owns it, so the failure paths
    // release it here.
    if (!params || !params->appendSubItem(explicitTag(0, hashAlgorithm(hashOid)))) {
        if (params)
            params->release();
        return nullptr;
    }
    // A reader takes an absent mask field to mean MGF1 with SHA-1. With SHA-256, say, the field
    // has to be written, or the recipient would unmask with the wrong hash.
    if (hashOid && std::strcmp(hashOid, kSha1) != 0) {
        Asn1 *mgf = Asn1::withChildren(Asn1::newSequence(), {Asn1::newOid(kMgf1), hashAlgorithm(hashOid)});
        if (!params->appendSubItem(explicitTag(1, mgf))) {
            params->release();
            return nullptr;
        }
    }
    return Asn1::withChildren(Asn1::newSequence(), {Asn1::newOid(kOaep), params});
}

void AlgorithmIdentifier::logParams(LogBase &log) const
{
    LogContextExitor ctx(log, "AlgorithmIdentifier");
    log.logDataSb("oid", m_oid);
    if (m_numIterations)
        log.logDataLong("numIterations", m_numIterations);
    if (!m_salt.isEmpty())
        log.logDataHex("salt", m_salt);
    if (m_keyLengthInBits)
        log.logDataLong("keyLengthInBits", m_keyLengthInBits);
    if (!m_iv.isEmpty())
        log.logDataHex("iv", m_iv);
    // These endings match the OAEP and PSS OIDs, the two RSA schemes for which a padding hash
    // means something.
    if (m_oid.endsWith("1.1.7") || m_oid.endsWith("1.1.10")) {
        StringBuffer name;
        _zdHash::hashDisplayName(m_rsaPaddingHashAlg, name);
        log.logDataSb("rsaPaddingHashAlg", name);
    }
}

// Appends {"alg": {"name", "keySize"}} to the log's "pkcs7.decrypt" array.
void AlgorithmIdentifier::recordDecryptChoice(const char *name, int keyBits, LogBase &log)
{
    ClsJsonObject *json = log.getJson();
    if (!json)
        return;
    LogNull quiet;
    // The size is also the index of the next free slot: with two entries, i is 2 and the updates
    // create a third. A negative size is treated as an array that does not exist yet, so writing
    // starts at 0.
    const int i = json->sizeOfArray("pkcs7.decrypt", quiet);
    json->setI(i < 0 ? 0 : i);
    json->updateString("pkcs7.decrypt[i].alg.name", name, quiet);
    json->updateInt("pkcs7.decrypt[i].alg.keySize", keyBits, quiet);
}

_zdCrypt *AlgorithmIdentifier::getByAlgorithmIdentifier(_zdSymSettings &settings, bool record, LogBase &log)
{
    LogContextExitor ctx(log, "getByAlgorithmIdentifier", log.m_verboseLogging);
    log.logDataSb("algId_oid", m_oid);
    // Drops an IV left from earlier use of the same settings; RC4 sets none, so for it the IV
    // stays empty.
    settings.m_iv.clearData();
    struct Choice {
        const char *oid, *name, *recordName;
        int cipherId, keyBits; // 0: keyLengthInBits
        bool iv;
    };
    // Matching is exact, so the order of the rows does not matter. RC2 and RC4 have 0 for the key
    // length because their OIDs do not fix one, and it then comes from m_keyLengthInBits.
    static const Choice kChoices[] = {
        {kRc2Cbc, "RC2_CBC", "rc2", 8, 0, true},      {kAes128, "AES128_CBC", "aes", 2, 128, true},
        {kAes192, "AES192_CBC", "aes", 2, 192, true}, {kAes256, "AES256_CBC", "aes", 2, 256, true},
        {kDesEde3, "DES3_CBC", "3des", 7, 168, true}, {kDesCbc, "DES", "des", 7, 40, true},
        {kRc4, "ARC4", "arc4", 9, 0, false},
    };
    for (const Choice &c : kChoices) {
        if (!m_oid.equals(c.oid))
            continue;
        const int bits = c.keyBits ? c.keyBits : m_keyLengthInBits;
        if (record)
            recordDecryptChoice(c.recordName, bits, log);
        log.logInfo(c.name);
        if (!c.keyBits)
            log.logDataLong("keyLength", bits);
        settings.m_cipherMode = 0;
        settings.m_keyLength = bits;
        if (c.iv)
            settings.setIv(m_iv);
        // RC2 has an effective key length separate from the size of its key, so it is set as well;
        // here both are the same number.
        if (c.cipherId == 8)
            settings.m_rc2EffectiveKeyLen = bits;
        // The new cipher has not been given the settings, so the caller must pass them along when
        // using it. An OID with no row in the table gives null instead.
        return _zdCrypt::createNewCrypt(c.cipherId);
    }
    log.logError("Unrecognized OID for symmetric encryption algorithm.");
    log.logDataSb("oid", m_oid);
    return nullptr;
}
