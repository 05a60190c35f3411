// Decoding host keys and checking their signatures over H.
#include "net/ssh/SshHostKeySignature.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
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
    if (name.equals(agreed))
        return true;
    log.logError("The signature is not of the agreed host key algorithm.");
    return false;
}

} // namespace

const char *SshHostKeySignature::algorithmName(uint32_t hostKeyAlgorithm)
{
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

bool SshHostKeySignature::blobKeyType(const DataBuffer &blob, StringBuffer &type)
{
    uint32_t idx = 0;
    type.clear();
    return SshMessage::parseString(blob, idx, type) && !type.isEmpty();
}

bool SshHostKeySignature::verify(uint32_t hostKeyAlgorithm, const DataBuffer &blob, const DataBuffer &sig,
                                 const DataBuffer &h, StringBuffer &fingerprint, LogBase &log)
{
    fingerprint.clear();
    switch (hostKeyAlgorithm) {
    case kSshHostKeyDss: return verifyDss(blob, sig, h, fingerprint, log);
    case kSshHostKeyEcdsaP256: return verifyEcdsa(blob, sig, h, fingerprint, log);
    case kSshHostKeyEd25519: return verifyEd25519(blob, sig, h, fingerprint, log);
    case kSshHostKeyRsa:
    case kSshHostKeyRsaSha256:
    case kSshHostKeyRsaSha512: return verifyRsa(hostKeyAlgorithm, blob, sig, h, fingerprint, log);
    default: log.logError("Unsupported host key algorithm."); return false;
    }
}

bool SshHostKeySignature::verifyRsa(uint32_t algorithm, const DataBuffer &blob, const DataBuffer &sig,
                                    const DataBuffer &h, StringBuffer &fingerprint, LogBase &log)
{
    LogContextExitor ctx(log, "rsaHostKeyVerify");
    _zdPublicKey key;
    if (!SshMessage::publicKeyBlobsToKey(blob, DataBuffer(), true, key, log) || !key.getRsaKey()) {
        log.logError("Failed to parse RSA host key");
        return false;
    }
    const rsa_key &rsa = *key.getRsaKey();
    Rsa2::sshFingerprint(rsa, fingerprint);
    // Under an rsa-sha2 agreement only that signature counts (RFC 8332 3);
    // "ssh-rsa" takes the hash its signature names.
    DataBuffer value;
    StringBuffer name;
    const bool known = readSignature(sig, name, value, log) &&
                       (name.equals("ssh-rsa") || name.equals("rsa-sha2-256") || name.equals("rsa-sha2-512"));
    if (!known || (algorithm != kSshHostKeyRsa && !name.equals(algorithmName(algorithm)))) {
        log.logError("RSA host key signature verification failure.");
        return false;
    }
    const int hashId = name.equals("rsa-sha2-256") ? kHashSha256 : name.equals("rsa-sha2-512") ? kHashSha512 : kHashSha1;
    DataBuffer digest;
    _zdHash::doHash(h.getData(), h.getSize(), hashId, digest);
    bool valid = false;
    if (!Rsa2::verifyHashSsh(value.getData(), value.getSize(), digest.getData(), digest.getSize(), valid, rsa, log) ||
        !valid) {
        log.logError("RSA host key signature verification failure.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("RSA host key signature verification success.");
    return true;
}

bool SshHostKeySignature::verifyDss(const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                                    StringBuffer &fingerprint, LogBase &log)
{
    _zdPublicKey key;
    if (!SshMessage::publicKeyBlobsToKey(blob, DataBuffer(), true, key, log) || !key.getDsaKey()) {
        log.logError("Failed to parse DSS host key");
        return false;
    }
    _zdDsa::sshDssFingerprint(*key.getDsaKey(), fingerprint);
    DataBuffer value;
    bool valid = false;
    if (!readSignatureOf(sig, "ssh-dss", value, log) || value.getSize() != 40 ||
        !_zdDsa::dssVerifySig(*key.getDsaKey(), sig.getData(), sig.getSize(), 0, h.getData(), h.getSize(), valid,
                              log) ||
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
    if (n == 0 || (p[0] & 0x80))
        return false;
    // The sign byte, and any padding some signers put before a short value.
    while (n > 0 && p[0] == 0) {
        ++p;
        --n;
    }
    if (n == 0 || n > 32)
        return false;
    std::memset(out, 0, 32);
    std::memcpy(out + 32 - n, p, n);
    return true;
}

bool SshHostKeySignature::verifyEcdsa(const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                                      StringBuffer &fingerprint, LogBase &log)
{
    LogContextExitor ctx(log, "eccVerifySig");
    uint32_t idx = 0;
    StringBuffer type, curve;
    DataBuffer point;
    _zdEccKey key;
    if (!SshMessage::parseString(blob, idx, type) || !type.equals("ecdsa-sha2-nistp256") ||
        !SshMessage::parseString(blob, idx, curve) || !curve.equals("nistp256") ||
        !SshMessage::parseBinaryString(blob, idx, point, log) || idx != blob.getSize() ||
        !key.loadSshPubKey("secp256r1", point, log)) {
        log.logError("Failed to parse ECDSA host key");
        return false;
    }
    SshMessage::md5Fingerprint("ecdsa-sha2-nistp256", 256, blob, fingerprint);
    DataBuffer inner, r, s;
    uint32_t i = 0;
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

bool SshHostKeySignature::verifyEd25519(const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                                        StringBuffer &fingerprint, LogBase &log)
{
    LogContextExitor ctx(log, "ed25519VerifyHostKey");
    uint32_t idx = 0;
    StringBuffer type;
    DataBuffer pub, value;
    if (!SshMessage::parseString(blob, idx, type) || !type.equals("ssh-ed25519") ||
        !SshMessage::parseBinaryString(blob, idx, pub, log) || pub.getSize() != 32 || idx != blob.getSize()) {
        log.logError("Failed to parse ED25519 host key");
        return false;
    }
    SshMessage::md5Fingerprint("ssh-ed25519", 256, blob, fingerprint);
    if (!readSignatureOf(sig, "ssh-ed25519", value, log) || value.getSize() != 64 ||
        !_zdEd25519::verifySignature(pub.getData(), h.getData(), h.getSize(), value.getData())) {
        log.logError("ED25519 host key signature verification failure");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("ED25519 host key signature verification success");
    return true;
}
