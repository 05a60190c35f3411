/*
 * Checks a certificate's signature with a DSA, EC or Ed25519 issuer key, and compares recovered
 * RSA blocks with the expected DigestInfo. The issuer's key OID selects the verifier, and the
 * verifier then accepts just the signature OIDs of its own key type. DSA and ECDSA share one path:
 * load the key, hash the tbsCertificate, insist on a DER signature, verify, log the verdict.
 * Ed25519 takes the signed bytes themselves, with no separate digest step. No state is kept
 * between calls.
 */
#include "pki/x509/CertKeySignature.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/dsa/SignatureDer.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/ed25519/ZdEd25519.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/x509/CertDerParts.h"

namespace {

constexpr const char *kOidDsa = "1.2.840.10040.4.1";
constexpr const char *kOidEc = "1.2.840.10045.2.1";
// The same OID names the Ed25519 key algorithm and its signature algorithm, so it is compared with
// both.
constexpr const char *kOidEd25519 = "1.3.101.112";

// Digests this library has no implementation of.
constexpr int kHashSha224 = -224;

struct SigAlg {
    const char *oid;
    int hashId;
};

// Each key type has its own table, so an ECDSA signature OID combined with a DSA key is not found
// and is refused.
constexpr SigAlg kDsaSigAlgs[] = {
    {"1.2.840.10040.4.3", kHashSha1},
    {"2.16.840.1.101.3.4.3.1", kHashSha224},
    {"2.16.840.1.101.3.4.3.2", kHashSha256},
};

constexpr SigAlg kEcdsaSigAlgs[] = {
    {"1.2.840.10045.4.1", kHashSha1},     {"1.2.840.10045.4.3.1", kHashSha224}, {"1.2.840.10045.4.3.2", kHashSha256},
    {"1.2.840.10045.4.3.3", kHashSha384}, {"1.2.840.10045.4.3.4", kHashSha512},
};

// Linear search by exact OID text. In the ECDSA table 1.2.840.10045.4.3.3 gives kHashSha384; in
// the DSA table the same OID gives kHashInvalid.
template <size_t N> int hashFor(const SigAlg (&table)[N], const char *sigOid)
{
    for (const SigAlg &a : table)
        if (std::strcmp(a.oid, sigOid) == 0)
            return a.hashId;
    return kHashInvalid;
}

// The digest of the signed bytes, or false (logged) when the algorithm has none here.
bool signedDigest(const CertDerParts &parts, int hashId, DataBuffer &digest, LogBase &log)
{
    // Both ids must be turned away before doHash, as neither stands for a hash it could compute.
    if (hashId == kHashSha224) {
        log.logError("SHA-224 is not supported by this library.");
        return false;
    }
    if (hashId == kHashInvalid) {
        log.logError("Unsupported certificate signature algorithm.");
        return false;
    }
    _zdHash::doHash(parts.tbs.p, parts.tbs.n, hashId, digest);
    // An empty digest counts as failure, so no signature is checked against nothing.
    return digest.getSize() != 0;
}

// X.509 carries DSA and ECDSA signatures only in their strict DER form (RFC 3279 2.2.2, RFC 5480).
bool isDerSignature(const CertDerParts &parts, LogBase &log)
{
    // r and s are decoded just to test the form and then dropped; the verifiers get the original
    // signature bytes.
    DataBuffer r, s;
    if (SignatureDer::decode(parts.signature.p, parts.signature.n, r, s))
        return true;
    log.logError("The signature is not a DER SEQUENCE of r and s.");
    return false;
}

// The outcome of a DSA or ECDSA check that ran (or not) and held (or not), logged with the given texts.
bool verdict(bool ran, bool verified, const char *failed, const char *invalid, const char *ok, LogBase &log)
{
    // A check that could not run and a signature that did not match both give false, but log
    // different texts.
    if (!ran || !verified) {
        log.logError(ran ? invalid : failed);
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo(ok);
    return true;
}

bool loadKey(const DataBuffer &spki, _zdPublicKey &key, LogBase &log)
{
    if (key.loadAnyDer(spki, log))
        return true;
    log.logError("Invalid DER public key.");
    return false;
}

bool verifyDsa(const CertDerParts &parts, const char *sigOid, const DataBuffer &spki, LogBase &log)
{
    _zdPublicKey key;
    DataBuffer digest;
    // getDsaKey() is null when the loaded key is of another type, so this order settles the key
    // type before any hashing is done.
    if (!loadKey(spki, key, log) || !key.getDsaKey() ||
        !signedDigest(parts, hashFor(kDsaSigAlgs, sigOid), digest, log) || !isDerSignature(parts, log))
        return false;
    // Starts false, so a verifier that returns without setting it cannot pass as a match.
    bool verified = false;
    const bool ran = _zdDsa::verifyAsnSignature(parts.signature.p, parts.signature.n, digest.getData(),
                                                digest.getSize(), *key.getDsaKey(), verified, log);
    return verdict(ran, verified, "Failed to verify DSA signature.", "DSA signature is invalid.",
                   "DSA signature verified.", log);
}

bool verifyEcdsa(const CertDerParts &parts, const char *sigOid, const DataBuffer &spki, LogBase &log)
{
    _zdPublicKey key;
    if (!loadKey(spki, key, log) || !key.getEccKey())
        return false;
    log.logDataLong("modulusBitLen", key.getBitLength());
    DataBuffer digest;
    if (!signedDigest(parts, hashFor(kEcdsaSigAlgs, sigOid), digest, log) || !isDerSignature(parts, log))
        return false;
    bool verified = false;
    const bool ran = key.getEccKey()->eccVerifyHash(parts.signature.p, parts.signature.n, digest.getData(),
                                                    digest.getSize(), verified, log);
    return verdict(ran, verified, "Failed to verify ECC signature.", "x509 ECC signature is invalid.",
                   "ECC signature verified.", log);
}

// RFC 8410: the algorithm is id-Ed25519 with no parameters, the key 32 bytes, the signature 64.
bool verifyEd25519(const CertDerParts &parts, const char *sigOid, const DataBuffer &pub, LogBase &log)
{
    static const unsigned char kAlgId[] = {0x30, 0x05, 0x06, 0x03, 0x2B, 0x65, 0x70};
    // The whole AlgorithmIdentifier is compared, not just its OID, because the OID text would not
    // reveal added parameters; even a NULL there is refused.
    if (std::strcmp(sigOid, kOidEd25519) != 0 || parts.outerAlgId.n != sizeof kAlgId ||
        std::memcmp(parts.outerAlgId.p, kAlgId, sizeof kAlgId) != 0) {
        log.logError("Unsupported certificate signature algorithm.");
        return false;
    }
    // verifySignature receives the key and signature as bare pointers without lengths, so both
    // sizes must be checked before the call.
    if (pub.getSize() != 32 || parts.signature.n != 64) {
        log.logError("Invalid Ed25519 public key or signature length.");
        return false;
    }
    if (!_zdEd25519::verifySignature(pub.getData(), parts.tbs.p, parts.tbs.n, parts.signature.p)) {
        log.logError("Ed25519 signature is invalid.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("Ed25519 signature verified.");
    return true;
}

} // namespace

namespace certsig {

bool isNonRsaKey(const char *keyOid)
{
    return std::strcmp(keyOid, kOidDsa) == 0 || std::strcmp(keyOid, kOidEc) == 0 ||
           std::strcmp(keyOid, kOidEd25519) == 0;
}

// The form of issuerKey depends on keyOid, so the two must come from the same certificate.
// Dispatch goes by the key and not by sigOid, which leaves each verifier to refuse a foreign
// signature algorithm.
bool verifyNonRsa(const CertDerParts &parts, const char *sigOid, const char *keyOid, const DataBuffer &issuerKey,
                  LogBase &log)
{
    if (std::strcmp(keyOid, kOidDsa) == 0)
        return verifyDsa(parts, sigOid, issuerKey, log);
    if (std::strcmp(keyOid, kOidEc) == 0)
        return verifyEcdsa(parts, sigOid, issuerKey, log);
    if (std::strcmp(keyOid, kOidEd25519) == 0)
        return verifyEd25519(parts, sigOid, issuerKey, log);
    log.logError("Unrecognized public key type.");
    return false;
}

// Builds both allowed encodings and compares them whole instead of parsing the recovered block, so
// extra bytes or unusual length forms cannot match. For SHA-256 the candidates are 51 bytes with
// the NULL and 49 without. If either encoding cannot be built, the answer is false.
bool digestInfoMatches(int hashId, const DataBuffer &digest, const DataBuffer &recovered)
{
    DataBuffer withNull, withoutNull;
    return Pkcs1::encodeDigestInfo(digest.getData(), digest.getSize(), hashId, true, withNull) &&
           Pkcs1::encodeDigestInfo(digest.getData(), digest.getSize(), hashId, false, withoutNull) &&
           (recovered.equals(withNull) || recovered.equals(withoutNull));
}

} // namespace certsig
