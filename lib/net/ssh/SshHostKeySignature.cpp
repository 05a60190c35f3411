// Decoding host keys and checking their signatures over H.
#include "net/ssh/SshHostKeySignature.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/ed25519/ZdEd25519.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

// The signature blob: its name and its value, and nothing after them.
bool readSignature(const DataBuffer &sig, StringBuffer &name, DataBuffer &value, LogBase &log)
{
    // idx moves past each string as it is read, so after both it must stand on the size of the
    // blob. An Ed25519 signature shows the count: 4 + 11 bytes for the name and 4 + 64 for the
    // value end at 83, and a blob of 84 bytes is refused.
    uint32_t idx = 0;
    if (!SshMessage::parseString(sig, idx, name) || !SshMessage::parseBinaryString(sig, idx, value, log) ||
        idx != sig.getSize()) {
        log.logError("Failed to decode the host key signature.");
        return false;
    }
    log.logDataSb("sigName", name);
    return true;
}

// A signature of the one named algorithm.
bool readSignatureOf(const DataBuffer &sig, const char *agreed, DataBuffer &value, LogBase &log)
{
    StringBuffer name;
    if (!readSignature(sig, name, value, log))
        return false;
    // The name inside the blob is chosen by the server, so it is held against the agreed one
    // before the value is used. On a mismatch value is already filled, and callers must go by the
    // result alone.
    if (name.equals(agreed))
        return true;
    log.logError("The signature is not of the agreed host key algorithm.");
    return false;
}

} // namespace

const char *SshHostKeySignature::algorithmName(uint32_t hostKeyAlgorithm)
{
    // This mapping and kHostKeyTable in SshKexInit.cpp are inverses of each other, so a new
    // algorithm needs an entry in both. The strings are literals, and the caller never frees them.
    switch (hostKeyAlgorithm) {
    case kSshHostKeyRsa: return "ssh-rsa";
    case kSshHostKeyDss: return "ssh-dss";
    case kSshHostKeyEcdsaP256: return "ecdsa-sha2-nistp256";
    case kSshHostKeyEd25519: return "ssh-ed25519";
    case kSshHostKeyRsaSha256: return "rsa-sha2-256";
    case kSshHostKeyRsaSha512: return "rsa-sha2-512";
    default: return nullptr;
    }
}

bool SshHostKeySignature::isSupportedKeyType(const char *type)
{
    // The loop walks the numeric codes between the two bounds, and a code without a name gives
    // null and is skipped. An algorithm whose code lies outside these bounds would not be found
    // here.
    for (uint32_t code = kSshHostKeyRsa; code <= kSshHostKeyRsaSha512; ++code) {
        const char *name = algorithmName(code);
        // The rsa-sha2 algorithms sign with "ssh-rsa" keys.
        if (type && name && std::strncmp(name, "rsa-sha2-", 9) != 0 && std::strcmp(name, type) == 0)
            return true;
    }
    return false;
}

bool SshHostKeySignature::blobKeyType(const DataBuffer &blob, StringBuffer &type)
{
    // Only the first string is read, and what follows it is left to the parsers. An empty name
    // counts as a failure, so a true result means type holds text.
    uint32_t idx = 0;
    type.clear();
    return SshMessage::parseString(blob, idx, type) && !type.isEmpty();
}

bool SshHostKeySignature::sshBlobGetString(const unsigned char *&cursor, uint32_t &remaining,
                                           const unsigned char *&str, uint32_t &length)
{
    str = nullptr;
    length = 0;
    // At least 4 bytes must remain before the length is loaded, and this also keeps the
    // subtraction in the next check from wrapping below zero.
    if (!cursor || remaining < 4)
        return false;
    const uint32_t n = zandrel::crypto::load32be(cursor);
    // The length is compared with remaining - 4 because 4 + n can overflow. With n = 0xFFFFFFFF
    // and 10 bytes remaining, 4 + n would wrap to 3 and pass, while n > 6 refuses it. On refusal
    // cursor and remaining are unchanged.
    if (n > remaining - 4)
        return false;
    // str points into the blob itself, so it is valid only as long as the blob's bytes are. A
    // string of length 0 succeeds with a non-null str.
    str = cursor + 4;
    length = n;
    cursor += 4 + n;
    remaining -= 4 + n;
    return true;
}

bool SshHostKeySignature::sshBlobGetComponent(const unsigned char *&cursor, uint32_t &remaining, ZandrelBignum &out,
                                              uint32_t &length)
{
    const unsigned char *str = nullptr;
    return sshBlobGetString(cursor, remaining, str, length) && out.setFromBytes(str, length);
}

bool SshHostKeySignature::sshBlobGetDssComponent(const unsigned char *&cursor, uint32_t &remaining,
                                                 ZandrelBignum &out, uint32_t &length)
{
    // The length is tested before str[0] is read, since an empty string may end exactly at the end
    // of the blob.
    const unsigned char *str = nullptr;
    // An mpint with its top bit set is negative: no DSS value.
    return sshBlobGetString(cursor, remaining, str, length) && !(length && (str[0] & 0x80)) &&
           out.setFromBytes(str, length);
}

bool SshHostKeySignature::parseRsaHostKey(const DataBuffer &blob, rsa_key &key, LogBase &)
{
    // The name string is stepped over without being compared, so the caller must have checked the
    // key type first, as verify does with blobKeyType.
    key.clear();
    key.m_isPrivate = false;
    const unsigned char *cursor = blob.getData(), *name = nullptr;
    uint32_t remaining = blob.getSize(), nameLen = 0, len = 0;
    // The exponent comes before the modulus in an "ssh-rsa" blob. Each read starts where the last
    // one ended, so the order of the calls below is the order of the fields.
    ZandrelBignum e, n;
    // The modulus length is counted from the modulus.
    key.m_modulusBits = 0;
    return !blob.isEmpty() && sshBlobGetString(cursor, remaining, name, nameLen) &&
           sshBlobGetComponent(cursor, remaining, e, len) && sshBlobGetComponent(cursor, remaining, n, len) &&
           e.toMpInt(key.e) && n.toMpInt(key.N);
}

bool SshHostKeySignature::parseDssHostKey(const DataBuffer &blob, dsa_key &key, LogBase &log)
{
    key.clear();
    key.m_isPrivate = false;
    if (blob.isEmpty()) {
        log.logError("DSS key is 0-length");
        return false;
    }
    // The name is read only to move the cursor to the first number; verify has already compared it
    // with "ssh-dss".
    const unsigned char *cursor = blob.getData(), *name = nullptr;
    uint32_t remaining = blob.getSize(), nameLen = 0;
    if (!sshBlobGetString(cursor, remaining, name, nameLen)) {
        log.logError("Failed to decode DSS key from binary string.");
        return false;
    }
    // The four slots follow the order of the blob: p, q, g, y. The tags and the conversions below
    // rely on the same indexes.
    ZandrelBignum values[4];
    uint32_t lengths[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!sshBlobGetDssComponent(cursor, remaining, values[i], lengths[i])) {
            log.logError("Failed to get DSS key component values.");
            return false;
        }
    }
    if (log.m_verboseLogging) {
        const char *tags[4] = {"pNumBits", "qNumBits", "gNumBits", "yNumBits"};
        // The sizes are counted in whole bytes of the mpint, its sign byte included. A 1024-bit p
        // with its top bit set takes 129 bytes and is logged as 1032.
        for (int i = 0; i < 4; ++i)
            log.logDataUint32(tags[i], lengths[i] * 8);
    }
    if (!values[0].toMpInt(key.P) || !values[1].toMpInt(key.Q) || !values[2].toMpInt(key.G) ||
        !values[3].toMpInt(key.Y)) {
        log.logError("Failed to convert DSS key component values.");
        return false;
    }
    // In "ssh-dss" r and s are 160-bit numbers of 20 bytes each, which together make the 40 bytes
    // dssHostKeyVerify asks for.
    key.m_qBytes = 20;
    return true;
}

// The blob must be exactly name, curve and point of nistp256.
bool SshHostKeySignature::parseEcdsaHostKey(const DataBuffer &blob, _zdEccKey &key, LogBase &log)
{
    if (blob.isEmpty()) {
        log.logError("ECC key is 0-length");
        return false;
    }
    const unsigned char *cursor = blob.getData(), *name = nullptr, *curve = nullptr, *point = nullptr;
    uint32_t remaining = blob.getSize(), nameLen = 0, curveLen = 0, pointLen = 0;
    if (!sshBlobGetString(cursor, remaining, name, nameLen)) {
        log.logError("Failed to decode ECC key from binary string.");
        return false;
    }
    StringBuffer alg;
    alg.appendN(name, nameLen);
    log.logDataSb("hostKeyAlg", alg);
    if (!alg.equals("ecdsa-sha2-nistp256") || !sshBlobGetString(cursor, remaining, curve, curveLen) || !curveLen)
        return false;
    StringBuffer curveName;
    curveName.appendN(curve, curveLen);
    log.logDataSb("curveName", curveName);
    // With a 65-byte uncompressed point the blob is 4 + 19 + 4 + 8 + 4 + 65 = 104 bytes, and after
    // the point remaining must be 0.
    if (!curveName.equals("nistp256") || !sshBlobGetString(cursor, remaining, point, pointLen) || !pointLen ||
        remaining != 0)
        return false;
    // SSH says "nistp256" where the key loader is given "secp256r1"; both are names of the same
    // curve.
    DataBuffer q;
    return q.append(point, pointLen) && key.loadSshPubKey("secp256r1", q, log);
}

bool SshHostKeySignature::verify(uint32_t hostKeyAlgorithm, const DataBuffer &blob, const DataBuffer &sig,
                                 const DataBuffer &h, StringBuffer &fingerprint, LogBase &log)
{
    // The fingerprint is emptied here and filled once the key has parsed, before the signature is
    // checked. It can therefore hold text when the result is false, and callers should take it
    // only on true.
    fingerprint.clear();
    switch (hostKeyAlgorithm) {
    case kSshHostKeyDss: {
        dsa_key dsa;
        StringBuffer type;
        // parseDssHostKey doesn't look at the name, so the type is compared here first. Otherwise
        // a blob of another type would have its strings read as DSS numbers.
        if (!blobKeyType(blob, type) || !type.equals("ssh-dss") || !parseDssHostKey(blob, dsa, log)) {
            log.logError("Failed to parse DSS host key");
            return false;
        }
        _zdDsa::sshDssFingerprint(dsa, fingerprint);
        return dssHostKeyVerify(dsa, sig, h, log);
    }
    case kSshHostKeyEcdsaP256: {
        _zdEccKey ecc;
        if (!parseEcdsaHostKey(blob, ecc, log)) {
            log.logError("Failed to parse ECDSA host key");
            return false;
        }
        // No separate type check is needed in this case, because parseEcdsaHostKey compares both
        // the key name and the curve name.
        SshMessage::md5Fingerprint("ecdsa-sha2-nistp256", 256, blob, fingerprint);
        return eccVerifySig(ecc, sig, h, log);
    }
    case kSshHostKeyEd25519: return ed25519VerifyHostKey(blob, sig, h, fingerprint, log);
    case kSshHostKeyRsa:
    case kSshHostKeyRsaSha256:
    case kSshHostKeyRsaSha512: {
        rsa_key rsa;
        StringBuffer type;
        // The blob's type must be the key the agreed algorithm signs with.
        if (!blobKeyType(blob, type) || !type.equals("ssh-rsa") || !parseRsaHostKey(blob, rsa, log)) {
            log.logError("Failed to parse RSA host key");
            return false;
        }
        Rsa2::sshFingerprint(rsa, fingerprint);
        return rsaHostKeyVerify(hostKeyAlgorithm, rsa, sig, h, log);
    }
    default: log.logError("Unsupported host key algorithm."); return false;
    }
}

bool SshHostKeySignature::rsaHostKeyVerify(uint32_t algorithm, const rsa_key &rsa, const DataBuffer &sig,
                                           const DataBuffer &h, LogBase &log)
{
    LogContextExitor ctx(log, "rsaHostKeyVerify");
    // Under an rsa-sha2 agreement only that signature counts (RFC 8332 3);
    // "ssh-rsa" takes the hash its signature names.
    DataBuffer value;
    StringBuffer name;
    // Names other than these three stop here. The choice of hash below depends on it, since its
    // last branch takes whatever is left to be "ssh-rsa".
    const bool known = readSignature(sig, name, value, log) &&
                       (name.equals("ssh-rsa") || name.equals("rsa-sha2-256") || name.equals("rsa-sha2-512"));
    if (!known || (algorithm != kSshHostKeyRsa && !name.equals(algorithmName(algorithm)))) {
        log.logError("RSA host key signature verification failure.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logDataUint32("hostKeyNumBits", rsa.get_ModulusBitLen());
    // Only "ssh-rsa" can reach the SHA-1 branch. Under an "ssh-rsa" agreement a signature named
    // "rsa-sha2-256" is thus checked with SHA-256.
    const int hashId = name.equals("rsa-sha2-256") ? kHashSha256 : name.equals("rsa-sha2-512") ? kHashSha512 : kHashSha1;
    DataBuffer digest;
    // The exchange hash is the message that was signed, not its digest, so it is hashed once more
    // here.
    _zdHash::doHash(h.getData(), h.getSize(), hashId, digest);
    bool valid = false;
    // The return value tells whether the check could be carried out and valid tells its outcome,
    // so both must be true.
    if (!Rsa2::verifyHashSsh(value.getData(), value.getSize(), digest.getData(), digest.getSize(), valid, rsa, log) ||
        !valid) {
        log.logError("RSA host key signature verification failure.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("RSA host key signature verification success.");
    return true;
}

bool SshHostKeySignature::dssHostKeyVerify(const dsa_key &dsa, const DataBuffer &sig, const DataBuffer &h,
                                           LogBase &log)
{
    DataBuffer value;
    bool valid = false;
    // value serves only to check the length, 20 bytes each for r and s. dssVerifySig is given the
    // whole signature blob, name included, and the exchange hash without hashing it first.
    if (!readSignatureOf(sig, "ssh-dss", value, log) || value.getSize() != 40 ||
        !_zdDsa::dssVerifySig(dsa, sig.getData(), sig.getSize(), 0, h.getData(), h.getSize(), valid, log) ||
        !valid) {
        log.logError("DSS host key signature verification failure");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("DSS host key signature verification success");
    return true;
}

bool SshHostKeySignature::ecdsaScalar(const DataBuffer &mpint, unsigned char out[32])
{
    const unsigned char *p = mpint.getData();
    uint32_t n = mpint.getSize();
    // The sign is read from the first byte as sent, before zeros are dropped. 00 FF... is a
    // positive number whose zero is stripped later, while FF... without that zero is negative and
    // refused.
    if (n == 0 || (p[0] & 0x80))
        return false;
    // The sign byte, and any padding some signers put before a short value.
    while (n > 0 && p[0] == 0) {
        ++p;
        --n;
    }
    // Nothing is left when all the bytes were zero. A 33-byte value passes only if its first byte
    // was a zero.
    if (n == 0 || n > 32)
        return false;
    // The value is set against the right end. One of 31 bytes is copied to out[1] through out[31],
    // and out[0] stays zero.
    std::memset(out, 0, 32);
    std::memcpy(out + 32 - n, p, n);
    return true;
}

bool SshHostKeySignature::eccVerifySig(_zdEccKey &key, const DataBuffer &sig, const DataBuffer &h, LogBase &log)
{
    LogContextExitor ctx(log, "eccVerifySig");
    // An ECDSA signature is nested: the value of the outer blob is itself two strings, r and then
    // s, which must fill it exactly.
    DataBuffer inner, r, s;
    uint32_t i = 0;
    // r goes into the first 32 bytes and s into the last 32, the fixed-width form handed to
    // eccVerifyHash.
    unsigned char raw[64];
    if (!readSignatureOf(sig, "ecdsa-sha2-nistp256", inner, log) || !SshMessage::parseBinaryString(inner, i, r, log) ||
        !SshMessage::parseBinaryString(inner, i, s, log) || i != inner.getSize() || !ecdsaScalar(r, raw) ||
        !ecdsaScalar(s, raw + 32)) {
        log.logError("ECDSA host key signature verification failure");
        return false;
    }
    unsigned char digest[32];
    _zdHash::doHashRaw(h.getData(), h.getSize(), kHashSha256, digest);
    bool valid = false;
    // A check that could not be carried out is logged apart from a signature that is simply wrong;
    // both give false.
    if (!key.eccVerifyHash(raw, 64, digest, 32, valid, log)) {
        log.logError("Failed to verify ECDSA signature hash.");
        return false;
    }
    log.logDataLong("ecdsaSigValid", valid);
    if (!valid) {
        log.logError("ECDSA host key signature verification failure");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("ECDSA host key signature verification success");
    return true;
}

bool SshHostKeySignature::ed25519VerifyHostKey(const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                                               StringBuffer &fingerprint, LogBase &log)
{
    LogContextExitor ctx(log, "ed25519VerifyHostKey");
    uint32_t idx = 0;
    StringBuffer type;
    DataBuffer pub, value;
    // The blob must be exactly 4 + 11 + 4 + 32 = 51 bytes, with a public key of 32 bytes.
    if (!SshMessage::parseString(blob, idx, type) || !type.equals("ssh-ed25519") ||
        !SshMessage::parseBinaryString(blob, idx, pub, log) || pub.getSize() != 32 || idx != blob.getSize()) {
        log.logError("Failed to parse ED25519 host key");
        return false;
    }
    SshMessage::md5Fingerprint("ssh-ed25519", 256, blob, fingerprint);
    // verifySignature gets the key and the signature as bare pointers without lengths, so the
    // sizes 32 and 64 must be settled before the call. The exchange hash goes in as it is, because
    // Ed25519 does its own hashing of the message.
    if (!readSignatureOf(sig, "ssh-ed25519", value, log) || value.getSize() != 64 ||
        !_zdEd25519::verifySignature(pub.getData(), h.getData(), h.getSize(), value.getData())) {
        log.logError("ED25519 host key signature verification failure");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("ED25519 host key signature verification success");
    return true;
}
