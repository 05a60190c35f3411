/*
 * Encrypts private keys under a password into PKCS#8 and loads PKCS#8 keys back, encrypted or not.
 * Writing has two forms, PBES2 with PBKDF2 and the Java keystore (JKS) SHA-1 key stream. Reading
 * decodes the DER, judges by its shape whether it is encrypted, and lets the algorithm OID choose
 * the PBES2 path or a row of the table of older schemes. The decrypted bytes are then decoded
 * again and loaded as a key. What the writers leave out of the ASN.1, such as the PBKDF2 key
 * length, must match the defaults the reader fills in.
 */
#include "pki/containers/Pkcs8.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/hash/Sha1.h"
#include "crypto/kdf/Pkcs5.h"
#include "crypto/rng/ZandrelRand.h"
#include "pki/containers/Pkcs12.h"
#include "pki/keys/KeyAsn.h"
#include "pki/keys/ZdPublicKey.h"

using keyasn::AsnRef;

namespace {

const char kPbes2Oid[] = "1.2.840.113549.1.5.13";
const char kPbkdf2Oid[] = "1.2.840.113549.1.5.12";
const char kHmacSha1Oid[] = "1.2.840.113549.2.7";
const char kJksOid[] = "1.3.6.1.4.1.42.2.17.1.1";
const char kRc2CbcOid[] = "1.2.840.113549.3.2";
// Written into the output, so keys made with another count stay readable as long as it is within
// kMaxIterations.
const int kPbes2Iterations = 2048;
// SHA-1 digest size. In the JKS form it is also the length of the salt in front and of the check
// at the end.
const uint32_t kJksDigest = 20;

// A type test that takes a null node as a mismatch, so optional or absent elements can be tested
// without a separate null check.
bool is(Asn1 *node, bool (Asn1::*test)() const)
{
    return node && (node->*test)();
}

// A positive INTEGER that fits 32 bits.
bool readCount(Asn1 *node, int &out)
{
    DataBuffer content;
    if (!is(node, &Asn1::isInteger) || !node->getContentBytes(content) || content.getSize() == 0)
        return false;
    const unsigned char *p = content.getData();
    uint32_t n = content.getSize();
    // The top bit of the first byte is the sign in DER, so this is a negative number.
    if (p[0] & 0x80)
        return false;
    // Drops leading zeros but keeps one byte. Content 00 80 becomes 80 and gives 128, where a bare
    // 80 was refused above as negative.
    while (n > 1 && p[0] == 0) {
        ++p;
        --n;
    }
    // Four bytes with the top bit set would not fit a signed int. 7F FF FF FF is the largest value
    // accepted.
    if (n > 4 || (n == 4 && (p[0] & 0x80)))
        return false;
    int v = 0;
    // Big-endian: 08 00 gives 8, then 8 * 256 + 0 = 2048.
    for (uint32_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    out = v;
    // Zero is refused here, so iteration counts and key lengths that pass are at least 1.
    return v > 0;
}

bool oidText(Asn1 *node, StringBuffer &out)
{
    return is(node, &Asn1::isOid) && node->getOidString(out);
}

// Salt and count of a PBES1, PKCS#12 or JCE parameter SEQUENCE.
bool saltAndCount(Asn1 *params, DataBuffer &salt, int &iterations)
{
    // The order matters: params may be null or of another type, and its elements are looked at
    // only after the SEQUENCE test.
    return is(params, &Asn1::isSequence) && is(params->getSubItem(0), &Asn1::isOctetString) &&
           params->getSubItem(0)->getContentBytes(salt) && readCount(params->getSubItem(1), iterations);
}

// One PBES2 encryption scheme that decryptPbes2 can read.
struct SchemeRow {
    const char *oid;
    int cipherId;
    int defaultKeyLen; // bytes
    bool fixedKeyLen;  // AES: the PBKDF2 key length element is not used
};

// Single and triple DES share a cipher id and differ only in key length, 8 against 24 bytes.
// Lengths here are in bytes and decryptPbes2 multiplies by 8, so 24 becomes 192 bits.
const SchemeRow kSchemes[] = {
    {kRc2CbcOid, kCipherRc2, 16, false},
    {"1.2.840.113549.3.7", kCipherDes, 24, false},
    {"1.3.14.3.2.7", kCipherDes, 8, false},
    {"2.16.840.1.101.3.4.1.2", kCipherAes, 16, true},
    {"2.16.840.1.101.3.4.1.22", kCipherAes, 24, true},
    {"2.16.840.1.101.3.4.1.42", kCipherAes, 32, true},
};

// Which key derivation a row needs, and so which branch of decryptOlder handles it.
enum class Older { Pbes1, Pkcs12, JceTripleDes, Jks };

// One scheme whose OID alone fixes hash, cipher and key length. keyBits is in bits, unlike the
// byte lengths in SchemeRow.
struct OlderRow {
    const char *oid;
    const char *hash;
    int cipherId;
    int keyBits;
    Older kind;
};

// The PKCS#12 rows ending in 1.3 and 1.4 are three-key and two-key triple DES, told apart only by
// 192 against 128 bits. The JKS row has no cipher because decryptOlder branches off before using
// those fields.
const OlderRow kOlder[] = {
    {"1.2.840.113549.1.5.1", "md2", kCipherDes, 56, Older::Pbes1},
    {"1.2.840.113549.1.5.3", "md5", kCipherDes, 56, Older::Pbes1},
    {"1.2.840.113549.1.5.4", "md2", kCipherRc2, 64, Older::Pbes1},
    {"1.2.840.113549.1.5.6", "md5", kCipherRc2, 64, Older::Pbes1},
    {"1.2.840.113549.1.5.10", "sha1", kCipherDes, 56, Older::Pbes1},
    {"1.2.840.113549.1.5.11", "sha1", kCipherRc2, 64, Older::Pbes1},
    {"1.2.840.113549.1.12.1.3", "sha1", kCipherDes, 192, Older::Pkcs12},
    {"1.2.840.113549.1.12.1.4", "sha1", kCipherDes, 128, Older::Pkcs12},
    {"1.2.840.113549.1.12.1.5", "sha1", kCipherRc2, 128, Older::Pkcs12},
    {"1.2.840.113549.1.12.1.6", "sha1", kCipherRc2, 40, Older::Pkcs12},
    {"1.3.6.1.4.1.42.2.19.1", "md5", kCipherDes, 192, Older::JceTripleDes},
    {kJksOid, "sha1", 0, 0, Older::Jks},
};

// RC2 parameters carry a coded version instead of the effective key bits: 58 stands for 128 bits
// and 160 for 40. Numbers without a case are returned as they are, so 256 means 256 bits.
int rc2EffectiveBits(int version)
{
    switch (version) {
    case 58: return 128;
    case 52: return 56;
    case 120: return 64;
    case 160: return 40;
    default: return version;
    }
}

// The PBES2 schemes that can be written: AES with 128, 192 or 256 bits and triple DES with 192.
// Null for everything else, including RC2 and single DES, which can only be read.
const char *schemeOidFor(int cipherId, int keyBits)
{
    if (cipherId == kCipherAes)
        return keyBits == 128 ? "2.16.840.1.101.3.4.1.2"
               : keyBits == 192 ? "2.16.840.1.101.3.4.1.22"
               : keyBits == 256 ? "2.16.840.1.101.3.4.1.42"
                                : nullptr;
    return cipherId == kCipherDes && keyBits == 192 ? "1.2.840.113549.3.7" : nullptr;
}

// D1, D2, ... with Di = SHA-1(P, D(i-1)) and D0 the salt, cut to n bytes.
void jksKeyStream(const DataBuffer &passwordBytes, const unsigned char *salt, uint32_t n, DataBuffer &out)
{
    out.setSecure(true);
    unsigned char digest[kJksDigest];
    // Reads a full 20 bytes, so callers must make sure the salt is that long.
    memcpy(digest, salt, kJksDigest);
    DataBuffer round;
    round.setSecure(true);
    // out must come in empty, because its size tells how much of the stream is done.
    while (out.getSize() < n) {
        round.clearData();
        // Each round hashes the password again, followed by the previous digest, or by the salt in
        // the first round.
        round.appendDb(passwordBytes);
        round.append(digest, kJksDigest);
        _zdSha1::sha1DataRaw(round, digest);
        // The last block is cut to what is missing: for n = 50 the rounds add 20, 20 and 10 bytes.
        const uint32_t take = n - out.getSize() < kJksDigest ? n - out.getSize() : kJksDigest;
        out.append(digest, take);
    }
}

// SHA-1 over password and plain key. jksEncrypt stores it after the key and jksDecrypt recomputes
// it, which is how a wrong password is noticed.
void jksCheck(const DataBuffer &passwordBytes, const unsigned char *plain, uint32_t n, unsigned char *check)
{
    DataBuffer both;
    both.setSecure(true);
    both.appendDb(passwordBytes);
    both.append(plain, n);
    _zdSha1::sha1DataRaw(both, check);
}

// Appends to out. The length comes from b, so a must have at least as many bytes. The same step
// encrypts and decrypts, since a second XOR with the same stream undoes the first.
void xorInto(DataBuffer &out, const unsigned char *a, const DataBuffer &b)
{
    for (uint32_t i = 0; i < b.getSize(); ++i)
        out.appendChar(a[i] ^ b.getData()[i]);
}

} // namespace

// Makes a random IV and an 8-byte salt and leaves the rest to encapsulatePbes2. The caller must
// choose an ivLen that suits the cipher.
bool Pkcs8::getPkcs8Encrypted(const DataBuffer &pkcs8Der, XString &password, int cipherId, int keyBits, int ivLen,
                              DataBuffer &out, LogBase &log)
{
    password.setSecure(true);
    out.setSecure(true);
    out.secureClear();
    DataBuffer iv, salt;
    // A negative length has to be stopped before the cast, where -1 would turn into 4294967295.
    if (ivLen < 0 || !ZandrelRand::genRandomBytesLogged(uint32_t(ivLen), iv, log) ||
        !ZandrelRand::genRandomBytesLogged(8, salt, log))
        return false;
    // The RC2 bits are 0 because no RC2 scheme is written. The ANSI form of the password must be
    // the one decryptPbes2 uses, or non-ASCII passwords would derive another key.
    return encapsulatePbes2(pkcs8Der, password.getAnsi(), cipherId, keyBits, 0, iv, salt, kPbes2Iterations, out, log);
}

bool Pkcs8::encapsulatePbes2(const DataBuffer &pkcs8Der, const char *passwordAnsi, int cipherId, int keyBits,
                             int rc2Bits, const DataBuffer &iv, const DataBuffer &salt, int iterations,
                             DataBuffer &out, LogBase &log)
{
    if (log.m_verboseLogging) {
        log.logDataLong("algorithmId", cipherId);
        log.logDataLong("numBits", keyBits);
        log.logDataLong("rc2EffectiveBits", rc2Bits);
        log.logDataLong("iterationCount", iterations);
        log.logDataUint32("ivLen", iv.getSize());
        log.logDataUint32("saltLen", salt.getSize());
        log.logDataUint32("dbDerInSize", pkcs8Der.getSize());
    }
    // Looked up before any encryption, so an unsupported pair such as AES with 160 bits fails
    // early.
    const char *schemeOid = schemeOidFor(cipherId, keyBits);
    if (!schemeOid) {
        log.logError("No PBES2 encryption scheme for this cipher and key length.");
        return false;
    }
    DataBuffer plain, encrypted;
    plain.setSecure(true);
    plain.appendDb(pkcs8Der);
    if (!Pkcs5::Pbes2Encrypt(passwordAnsi, "sha1", cipherId, keyBits, rc2Bits, salt, iterations, iv, plain,
                             encrypted, log))
        return false;
    if (log.m_verboseLogging)
        log.logDataUint32("pbes2EncryptedSize", encrypted.getSize());
    // Algorithm SEQUENCE (PBES2, then the PBKDF2 and cipher parts), followed by the encrypted
    // octets. Key length and PRF are left out: the reader then takes the length from the cipher
    // OID, 32 * 8 = 256 for AES-256, and PBKDF2 defaults to HMAC-SHA-1, which matches the "sha1"
    // used above.
    Asn1 *tree = keyasn::newSequenceOf(
        {keyasn::newSequenceOf(
             {Asn1::newOid(kPbes2Oid),
              keyasn::newSequenceOf(
                  {keyasn::newSequenceOf({Asn1::newOid(kPbkdf2Oid),
                                          keyasn::newSequenceOf({Asn1::newOctetString(salt.getData(), salt.getSize()),
                                                                 Asn1::newIntegerFromInt(iterations)})}),
                   keyasn::newSequenceOf({Asn1::newOid(schemeOid), Asn1::newOctetString(iv.getData(), iv.getSize())})})}),
         Asn1::newOctetString(encrypted.getData(), encrypted.getSize())});
    return keyasn::encodeTree(tree, out, log);
}

// Wraps the output of jksEncrypt in the two-element PKCS#8 form. The algorithm parameters are NULL
// since the salt travels inside the octets.
bool Pkcs8::encapsulateJks(const DataBuffer &pkcs8Der, XString &password, DataBuffer &out, LogBase &log)
{
    password.setSecure(true);
    out.setSecure(true);
    out.secureClear();
    DataBuffer protectedKey;
    if (!jksEncrypt(password, pkcs8Der, protectedKey, log)) {
        log.logError("JKS encrypt failed.");
        return false;
    }
    Asn1 *tree = keyasn::newSequenceOf({keyasn::newSequenceOf({Asn1::newOid(kJksOid), Asn1::newNull()}),
                                        Asn1::newOctetString(protectedKey.getData(), protectedKey.getSize())});
    if (!keyasn::encodeTree(tree, out, log)) {
        log.logError("PKCS8 encode to DER failed.");
        return false;
    }
    return true;
}

bool Pkcs8::jksEncrypt(XString &password, const DataBuffer &plain, DataBuffer &out, LogBase &log)
{
    const uint32_t n = plain.getSize();
    // Same limit as in jksDecrypt: 17 bytes of key give 17 + 40 = 57 in total, the smallest size
    // accepted there.
    if (n <= 16)
        return false;
    DataBuffer salt;
    if (!ZandrelRand::genRandomBytes(kJksDigest, salt) || salt.getSize() < kJksDigest) {
        log.logError("Failed to generate random data.");
        return false;
    }
    DataBuffer passwordBytes, stream;
    passwordBytes.setSecure(true);
    // The JKS scheme hashes the password as big-endian UTF-16, so it must not be swapped for the
    // ANSI or UTF-8 form used by the other schemes.
    password.getUtf16Be(false, passwordBytes);
    jksKeyStream(passwordBytes, salt.getData(), n, stream);
    out.setSecure(true);
    // Layout: 20 bytes of salt, n bytes of XORed key, 20 bytes of check. A 1200-byte key becomes
    // 1240 bytes. Everything is appended, so out should be empty on entry.
    out.appendDb(salt);
    xorInto(out, plain.getData(), stream);
    unsigned char check[kJksDigest];
    jksCheck(passwordBytes, plain.getData(), n, check);
    return out.append(check, kJksDigest);
}

// Undoes jksEncrypt: rebuilds the key stream from the leading salt, XORs, then compares the check
// at the end.
bool Pkcs8::jksDecrypt(XString &password, const DataBuffer &protectedKey, DataBuffer &out, LogBase &log)
{
    const uint32_t total = protectedKey.getSize();
    if (total <= 56)
        return false;
    password.setSecure(true);
    out.setSecure(true);
    // What remains between salt and check. For a total of 100, n is 60: salt at 0 to 19, key at 20
    // to 79, check at 80 to 99.
    const uint32_t n = total - 2 * kJksDigest;
    const unsigned char *salt = protectedKey.getData();
    DataBuffer passwordBytes, stream;
    passwordBytes.setSecure(true);
    password.getUtf16Be(false, passwordBytes);
    jksKeyStream(passwordBytes, salt, n, stream);
    if (stream.getSize() != n) {
        log.logError("xorKey not equal in size to encryptedKey");
        return false;
    }
    // xorInto appends, so the check must start at the bytes added here and not at the front of
    // out.
    const uint32_t start = out.getSize();
    xorInto(out, salt + kJksDigest, stream);
    unsigned char check[kJksDigest];
    // The check covers the plain key, so it can only be computed after decrypting. On a mismatch
    // out is wiped, and the caller does not get bytes made with a wrong password.
    jksCheck(passwordBytes, out.getData() + start, n, check);
    if (memcmp(check, salt + kJksDigest + n, kJksDigest) != 0) {
        log.logError("Password is incorrect.");
        out.secureClear();
        return false;
    }
    return true;
}

// An encrypted key is exactly an algorithm SEQUENCE and the encrypted octets. A plain PKCS#8 key
// starts with a version INTEGER and has at least three elements, so it does not match.
bool Pkcs8::isEncryptedPkcs8(Asn1 &top)
{
    return top.numSubItems() == 2 && is(top.getSubItem(0), &Asn1::isSequence);
}

// Decodes the DER and passes the tree to pkcs8AsnToKey. The key is cleared first, so DER that
// cannot be decoded does not leave an earlier key in place.
bool Pkcs8::pkcs8DerToKey(const DataBuffer &der, XString &password, _zdPublicKey &key, LogBase &log)
{
    key.clearPublicKey();
    AsnRef top(Asn1::decodeDerToAsn(der.getData(), der.getSize(), log));
    return top.node && pkcs8AsnToKey(*top.node, password, key, log);
}

bool Pkcs8::pkcs8AsnToKey(Asn1 &top, XString &password, _zdPublicKey &key, LogBase &log)
{
    key.clearPublicKey();
    if (!top.isSequence()) {
        log.logError("Invalid ASN.1 for PKCS8");
        log.logDataHex32("tag", top.tagNumber());
        return false;
    }
    if (top.numSubItems() == 0) {
        log.logError("Invalid ASN.1 for PKCS8.");
        return false;
    }
    // Anything not in the encrypted form goes to the general key loader, and the password is not
    // used.
    if (!isEncryptedPkcs8(top)) {
        if (log.m_verboseLogging)
            log.logInfo("PKCS8 is not encrypted.");
        return key.loadAnyAsn(top, log);
    }
    Asn1 *algId = top.getSubItem(0);
    Asn1 *oidNode = algId->getSubItem(0);
    DataBuffer oidContent;
    StringBuffer oid;
    // The content of the OID must be longer than 4 bytes. The PBES2 OID, for one, takes 9.
    if (!is(oidNode, &Asn1::isOid) || !oidNode->getContentBytes(oidContent) || oidContent.getSize() <= 4 ||
        !oidNode->getOidString(oid))
        return false;
    password.setSecure(true);
    DataBuffer plain;
    plain.setSecure(true);
    const bool pbes2 = oid.equals(kPbes2Oid);
    if (log.m_verboseLogging)
        log.logInfo(pbes2 ? "pbes2..." : "pbes1...");
    Asn1 *params = algId->getSubItem(1);
    // PBES2 cannot do without parameters. The older path is given params even when null, because
    // JKS does not need them and the other kinds test them in saltAndCount.
    if (pbes2 ? !(params && decryptPbes2(top, *params, password, plain, log))
              : !decryptOlder(top, oid.getString(), params, password, plain, log))
        return false;
    if (log.m_verboseLogging) {
        log.logDataUint32("decryptedAsnSize", plain.getSize());
        log.logInfo("Decoding decrypted ASN.1.");
    }
    AsnRef inner(Asn1::decodeDerToAsn(plain.getData(), plain.getSize(), log));
    if (!inner.node)
        return false;
    if (key.loadAnyAsn(*inner.node, log))
        return true;
    // The bytes decoded as ASN.1 but held no key. PBES2 stores no password check as JKS does, so a
    // wrong password can show up as late as this.
    if (pbes2)
        log.logError("Password may be incorrect.");
    return false;
}

// Caps the work a key file can demand, as the count comes from the file. kMaxIterations itself is
// accepted, and zero or less was already refused by readCount.
bool Pkcs8::iterationsAccepted(int iterations, LogBase &log)
{
    if (iterations <= kMaxIterations)
        return true;
    log.logError("The PKCS8 iteration count is larger than this library accepts.");
    log.logDataLong("iterations", iterations);
    log.logDataLong("maxIterations", kMaxIterations);
    return false;
}

// params is the SEQUENCE of key derivation and encryption scheme. Both are read and checked before
// the password is used, and the encrypted octets come from the second element of top.
bool Pkcs8::decryptPbes2(Asn1 &top, Asn1 &params, XString &password, DataBuffer &out, LogBase &log)
{
    Asn1 *kdf = params.getSubItem(0), *scheme = params.getSubItem(1);
    if (!params.isSequence() || !is(kdf, &Asn1::isSequence) || !is(scheme, &Asn1::isSequence))
        return false;
    StringBuffer kdfOid;
    oidText(kdf->getSubItem(0), kdfOid);
    if (!kdfOid.equals(kPbkdf2Oid)) {
        log.logError("Expected PBKDF2 OID (1.2.840.113549.1.5.12)");
        log.logDataSb("oid", kdfOid);
        return false;
    }
    Asn1 *kdfParams = kdf->getSubItem(1);
    DataBuffer salt;
    int iterations = 0, keyLen = 0;
    if (!saltAndCount(kdfParams, salt, iterations) || !iterationsAccepted(iterations, log))
        return false;
    // Salt, count, then the optional key length and PRF.
    for (int i = 2; i < kdfParams->numSubItems(); ++i) {
        // Both extras are optional, so they are told apart by type and not by position: the PRF
        // may stand at index 2 when the key length is absent.
        Asn1 *c = kdfParams->getSubItem(i);
        if (is(c, &Asn1::isInteger) && !readCount(c, keyLen))
            return false;
        StringBuffer prf;
        // A PRF that is absent, or named as HMAC-SHA-1, passes quietly. Another one is only logged
        // and the decryption is still tried.
        if (is(c, &Asn1::isSequence) && oidText(c->getSubItem(0), prf) && !prf.equals(kHmacSha1Oid)) {
            // Derivation is HMAC-SHA-1 only; say so, so that a failure here is not taken for a wrong password.
            log.logInfo("The key's PBKDF2 names another PRF than HMAC-SHA-1, which this library does not derive "
                        "with; openssl pkcs8 -topk8 -v2prf hmacWithSHA1 writes a form it reads.");
            log.logDataSb("prfOid", prf);
        }
    }
    if (log.m_verboseLogging) {
        log.logDataUint32("saltSize", salt.getSize());
        log.logDataLong("iterationCount", iterations);
    }
    StringBuffer schemeOid;
    oidText(scheme->getSubItem(0), schemeOid);
    const SchemeRow *row = nullptr;
    for (const SchemeRow &r : kSchemes)
        if (schemeOid.equals(r.oid))
            row = &r;
    if (!row) {
        log.logError(schemeOid.equals("1.2.840.113549.3.9") ? "RC5 not yet implemented" : "Unrecognized Encryption OID");
        log.logDataSb("oid", schemeOid);
        return false;
    }
    Asn1 *schemeParams = scheme->getSubItem(1);
    DataBuffer iv;
    int rc2Bits = 0;
    // RC2 parameters are a SEQUENCE of version and IV, while the other schemes in the table have
    // the IV as a bare OCTET STRING.
    if (row->cipherId == kCipherRc2) {
        int version = 0;
        if (!is(schemeParams, &Asn1::isSequence) || !readCount(schemeParams->getSubItem(0), version) ||
            !is(schemeParams->getSubItem(1), &Asn1::isOctetString) || !schemeParams->getSubItem(1)->getContentBytes(iv))
            return false;
        rc2Bits = rc2EffectiveBits(version);
    } else if (!is(schemeParams, &Asn1::isOctetString) || !schemeParams->getContentBytes(iv)) {
        return false;
    }
    Asn1 *data = top.getSubItem(1);
    DataBuffer encrypted;
    if (!is(data, &Asn1::isOctetString) || !data->getContentBytes(encrypted))
        return false;
    if (log.m_verboseLogging)
        log.logDataUint32("toBeDecryptedSize", encrypted.getSize());
    // An AES OID already fixes the key length, so a length in the file is ignored. For the others
    // the file wins: RC2 with a stated length of 5 uses 40 bits, and without one 16 * 8 = 128.
    if (row->fixedKeyLen || keyLen == 0)
        keyLen = row->defaultKeyLen;
    return Pkcs5::Pbes2Decrypt(password.getAnsi(), "sha1", row->cipherId, keyLen * 8, rc2Bits, salt, iterations, iv,
                               encrypted, out, log);
}

// Handles the schemes where one OID names the whole combination. The row found supplies hash,
// cipher and key length, and its kind picks the derivation.
bool Pkcs8::decryptOlder(Asn1 &top, const char *oid, Asn1 *params, XString &password, DataBuffer &out,
                         LogBase &log)
{
    const OlderRow *row = nullptr;
    for (const OlderRow &r : kOlder)
        if (strcmp(oid, r.oid) == 0)
            row = &r;
    if (!row) {
        log.logError("Unrecognized OID");
        log.logData("oid", oid);
        return false;
    }
    Asn1 *data = top.getSubItem(1);
    DataBuffer encrypted;
    if (!is(data, &Asn1::isOctetString) || !data->getContentBytes(encrypted))
        return false;
    // Has to come before the salt and count are read: the JKS form carries its salt in the
    // encrypted octets and has no iteration count.
    if (row->kind == Older::Jks)
        return jksDecrypt(password, encrypted, out, log);
    DataBuffer salt;
    int iterations = 0;
    // The remaining schemes take a salt of exactly 8 bytes, which is also what Pkcs12 writes for
    // its key bags.
    if (!saltAndCount(params, salt, iterations) || salt.getSize() != 8 || !iterationsAccepted(iterations, log))
        return false;
    switch (row->kind) {
    case Older::Pkcs12:
        // PKCS#12 derivation is given the password as UTF-8, the other two calls the ANSI form.
        return Pkcs12::decryptPkcs12(password.getUtf8(), row->hash, row->cipherId, row->keyBits, salt, iterations,
                                     encrypted, out, log);
    case Older::JceTripleDes:
        return Pkcs5::PBEWithMD5AndTripleDES_decrypt(false, password.getAnsi(), salt, iterations, encrypted, out,
                                                     log);
    // Only Pbes1 gets here, as Jks has returned above. A new kind needs its own case, or it would
    // be derived as PBES1.
    default:
        return Pkcs5::Pbes1Decrypt(password.getAnsi(), row->hash, row->cipherId, row->keyBits, salt, iterations,
                                   encrypted, out, log);
    }
}
