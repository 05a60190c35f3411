// Keys and signatures of the X.509 model: the signature check with the
// issuer's key, trust of a self-signed root, public keys and SPKI pins.
// RSA is checked here, DSA, ECDSA and Ed25519 in CertKeySignature.
#include <cstring>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/asn1/Asn1.h"
#include "pki/capi/CaBundleCache.h"
#include "pki/capi/CertificateStore.h"
#include "pki/capi/MsCertificate.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/x509/CertDerParts.h"
#include "pki/x509/CertKeySignature.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/ZandrelX509.h"

namespace {

// Either value can be the algorithm of a key. The second also names a signature algorithm, so
// verifySignedParts compares it with both sigOid and the key's OID.
constexpr const char *kOidRsa = "1.2.840.113549.1.1.1";
constexpr const char *kOidRsaPss = "1.2.840.113549.1.1.10";

struct RsaSigAlg {
    const char *oid;
    int hashId;
};

// The PKCS#1 v1.5 signature algorithms and their digests; MD2 and MD5 (ids 4, 5) are refused.
constexpr RsaSigAlg kRsaSigAlgs[] = {
    {"1.2.840.113549.1.1.5", kHashSha1},    {"1.2.840.113549.1.1.11", kHashSha256},
    {"1.2.840.113549.1.1.12", kHashSha384}, {"1.2.840.113549.1.1.13", kHashSha512},
    {"1.3.14.3.2.29", kHashSha1},           {"1.2.840.113549.1.1.2", kHashMd2},
    {"1.2.840.113549.1.1.4", kHashMd5},
};

// Gives kHashInvalid for an OID outside the table, which includes RSASSA-PSS, ECDSA and Ed25519.
// That result alone does not mean the signature is unsupported, so callers sort out those
// algorithms first.
int rsaSigHash(const char *oid)
{
    for (const RsaSigAlg &a : kRsaSigAlgs)
        if (std::strcmp(a.oid, oid) == 0)
            return a.hashId;
    return kHashInvalid;
}

bool isBrokenHash(int hashId) { return hashId == kHashMd2 || hashId == kHashMd5; }

// The public key operation turns the signature back into its DigestInfo, which names the hash and
// carries the digest. That is compared with a digest computed here over the signed part, using the
// hash that the signature algorithm calls for.
bool verifyRsaPkcs1(const CertDerParts &parts, int hashId, const rsa_key &key, LogBase &log)
{
    DataBuffer recovered;
    if (!Rsa2::unsignSslSig(parts.signature.p, parts.signature.n, nullptr, 0, key, 1, 0, recovered, log)) {
        log.logError("Failed to unsign certificate signature.");
        return false;
    }
    DataBuffer digest;
    _zdHash::doHash(parts.tbs.p, parts.tbs.n, hashId, digest);
    const bool ok = certsig::digestInfoMatches(hashId, digest, recovered);
    if (log.m_verboseLogging)
        log.logDataLong("signatureVerified", ok ? 1 : 0);
    if (!ok) {
        log.logDataHex("computedHash", digest);
        log.logDataHex("recoveredDigestInfo", recovered);
        log.logError("Failed to verify certificate's signature.");
    }
    return ok;
}

bool verifyRsaPss(const CertDerParts &parts, const rsa_key &key, LogBase &log)
{
    // These are the defaults the standard gives for parameters left out of the
    // AlgorithmIdentifier: SHA-1 for the digest and for the mask function, and a salt of 20 bytes.
    int hashId = kHashSha1, mgfHashId = kHashSha1, saltLen = 20;
    Asn1 *algId = Asn1::decodeDerToAsn(parts.outerAlgId.p, parts.outerAlgId.n, log);
    const bool parsed = algId && Asn1::parseRsaSsaPssParams(algId, hashId, mgfHashId, saltLen, log);
    if (algId)
        algId->release();
    // Parameters that cannot be read leave nothing to check the signature against.
    if (!parsed) {
        log.logError("Failed to parse RSASSA-PSS params.");
        return false;
    }
    // The test in verifySignedParts cannot catch these, because the hashes of a PSS signature are
    // known only once its parameters are parsed. The mask function has its own hash, so both are
    // tested.
    if (hashId == kHashMd2 || hashId == kHashMd5 || mgfHashId == kHashMd2 || mgfHashId == kHashMd5) {
        log.logError("Unsupported RSASSA-PSS hash parameters.");
        return false;
    }
    DataBuffer digest;
    _zdHash::doHash(parts.tbs.p, parts.tbs.n, hashId, digest);
    if (!Rsa2::verifyRsaPss(parts.signature.p, parts.signature.n, digest.getData(), digest.getSize(), hashId, key, log,
                            mgfHashId, saltLen)) {
        log.logError("Failed to unsign certificate signature.");
        return false;
    }
    return true;
}

} // namespace

// Fills cachedSpkiDer on first use; an empty buffer means not yet taken. The caller must hold the
// lock, and go on holding it while it reads the cache.
bool ZandrelX509::spkiDerLocked(LogBase &log)
{
    if (cachedSpkiDer.getSize())
        return true;
    CertDerParts parts;
    if (!parts.split(der.getData(), der.getSize())) {
        log.logError("No SubjectPublicKeyInfo found in ASN.1");
        return false;
    }
    return cachedSpkiDer.append(parts.spki.p, parts.spki.n);
}

// The form of the result depends on the key. DSA and EC keys come as the whole
// SubjectPublicKeyInfo, because their domain parameters or curve stand in its AlgorithmIdentifier,
// outside the key bits. Other keys come as the bare content of the BIT STRING, and only that form
// is cached. Code that uses the bytes has to accept the form that goes with the key's OID.
bool ZandrelX509::publicKeyLocked(DataBuffer &out, LogBase &log)
{
    out.clearData();
    if (cachedPublicKey.getSize())
        return out.append(cachedPublicKey.getData(), cachedPublicKey.getSize());
    const StringBuffer &keyOid = m_keyAlgOid;
    CertDerParts parts;
    if (!parts.split(der.getData(), der.getSize()))
        return false;
    if (keyOid.equals("1.2.840.10040.4.1") || keyOid.equals("1.2.840.10045.2.1")) {
        if (log.m_verboseLogging)
            log.logInfo("Returning DSA or ECC public key from X.509 cert...");
        return out.append(parts.spki.p, parts.spki.n);
    }
    cachedPublicKey.append(parts.keyBits.p, parts.keyBits.n);
    return out.append(cachedPublicKey.getData(), cachedPublicKey.getSize());
}

bool ZandrelX509::x509_getPublicKey(DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "x509_getPublicKey", log.m_verboseLogging);
    return publicKeyLocked(out, log);
}

std::shared_ptr<const rsa_key> ZandrelX509::rsaPublicKey(LogBase &log)
{
    CritSecExitor lock(*this);
    // Only a key that parsed is kept, so after a failure the next call tries again. The shared
    // pointer lets a caller use the key after the lock is released.
    if (cachedRsaKey)
        return cachedRsaKey;
    try {
        // This local hides the member of the same name: it receives the key bytes, while
        // publicKeyLocked reads the certificate from the member.
        DataBuffer der;
        auto key = std::make_shared<rsa_key>();
        if (publicKeyLocked(der, log) && key->loadRsaDer(der, log))
            cachedRsaKey = key;
    } catch (const std::bad_alloc &) {
        log.logError("Out of memory for the RSA key.");
    }
    return cachedRsaKey;
}

bool ZandrelX509::getSpkiDer(DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clearData();
    return spkiDerLocked(log) && out.append(cachedSpkiDer.getData(), cachedSpkiDer.getSize());
}

bool ZandrelX509::x509GetKeyModulus(StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "x509GetKeyModulus", log.m_verboseLogging);
    out.clear();
    // An Ed25519 key is bare bytes, which the key holder does not keep.
    if (m_keyAlgOid.equals("1.3.101.112")) {
        log.logError("Ed25519 keys have no key id.");
        return false;
    }
    DataBuffer pub;
    // loadAnyDer is given either form that publicKeyLocked returns. The text handed back is the
    // key id from getKeyIdBase64.
    _zdPublicKey key;
    return publicKeyLocked(pub, log) && key.loadAnyDer(pub, log) && key.getKeyIdBase64(out, log);
}

// Three cases are told apart. A certificate issued by another name needs only a good signature by
// issuer; whether that issuer is trusted is not asked here. A self-issued one with no issuer
// given, or with itself as issuer, must be a trusted root, and then its own signature is checked
// unless it is held byte for byte or uses MD2 or MD5. A self-issued one checked against a
// different object needs both the good signature and the trust.
bool ZandrelX509::verifyCertSignature(ZandrelX509 *issuer, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "verifyCertSignature");
    if (log.m_verboseLogging)
        log.logData("certSubject", m_subjectValues.getUtf8());
    const bool selfIssued = isSelfIssued(log);
    if (selfIssued) {
        if (log.m_verboseLogging)
            log.logInfo("Verifying the signature of a self-signed/root certificate.");
        // Only a self-issued certificate may stand in for a missing issuer; for others null is
        // refused below.
        if (!issuer)
            issuer = this;
    } else if (issuer && log.m_verboseLogging) {
        XString dn, serial;
        issuer->getDN(true, false, dn, log);
        issuer->getSerialNumber(serial);
        log.logData("issuerDN", dn.getUtf8());
        log.logData("issuerSerialNumber", serial.getUtf8());
    }
    if (!issuer) {
        log.logError("Cannot verify certificate without issuer's public key.");
        return false;
    }
    // An OID that is not in the RSA table gives kHashInvalid, which does not count as broken, so
    // ECDSA and the like pass on to the real check.
    const bool brokenHash = isBrokenHash(rsaSigHash(m_signatureAlgOid.getString()));
    if (brokenHash)
        log.logError("Signatures made with MD2 or MD5 are not accepted: both hashes allow forged signatures.");
    bool exact = false;
    // Trust comes first in this branch, because it decides whether the signature has to be checked
    // at all.
    if (selfIssued && issuer == this) {
        if (!trustSelfSigned(log, exact))
            return false;
        // An anchor held byte for byte vouches for itself, and a root is still an
        // anchor when it is trusted as one: its own signature adds nothing.
        return exact || brokenHash || signatureMadeBy(*this, log);
    }
    // The exception for MD2 and MD5 ends with the branch above: with any other issuer object such
    // a signature fails, even if the certificate is a trusted root.
    if (brokenHash || !signatureMadeBy(*issuer, log))
        return false;
    return !selfIssued || trustSelfSigned(log, exact);
}

// Splits this certificate and hands the parts to issuer, which supplies the key. This object's
// lock stays held meanwhile, and issuer takes its own lock inside; when both are the same object,
// the lock is entered again by the same thread.
bool ZandrelX509::signatureMadeBy(ZandrelX509 &issuer, LogBase &log)
{
    CritSecExitor lock(*this);
    CertDerParts parts;
    if (!parts.split(der.getData(), der.getSize())) {
        log.logError("Failed to ASN decode certificate DER.");
        return false;
    }
    const StringBuffer &sigOid = m_signatureAlgOid;
    if (log.m_verboseLogging)
        log.logData("CertSignatureAlgorithmOid", sigOid.getString());
    if (sigOid.getSize() == 0) {
        log.logError("Failed to get signature algorithm OID.");
        return false;
    }
    // RFC 5280 4.1.1.2: the signed copy of the algorithm must be the same.
    if (!parts.innerAlgId.equals(parts.outerAlgId)) {
        log.logError("The signature algorithm inside the certificate differs from the outer one.");
        return false;
    }
    return issuer.verifySignedParts(parts, sigOid.getString(), log);
}

// Runs on the object that owns the key, while parts belong to the certificate being checked. The
// order of the tests matters: refused hashes go first, then non-RSA keys leave for certsig, and
// only after that does an unknown hash mean an unsupported algorithm.
bool ZandrelX509::verifySignedParts(const CertDerParts &parts, const char *sigOid, LogBase &log)
{
    DataBuffer issuerKey;
    XString keyOid;
    if (!x509_getPublicKey(issuerKey, log) || !getPublicKeyAlgOid(keyOid)) {
        log.logError("Failed to get issuer public key.");
        return false;
    }
    // The signature algorithms handled here produce whole bytes, so a BIT STRING with a partly
    // used last byte is refused.
    if (parts.signatureUnusedBits) {
        log.logError("The certificate's signature BIT STRING declares unused bits.");
        return false;
    }
    const bool pss = std::strcmp(sigOid, kOidRsaPss) == 0;
    // SHA-256 only lets a PSS signature through the test for broken hashes; verifyRsaPss reads the
    // real hash from the parameters. For an ECDSA OID the value is kHashInvalid, which does no
    // harm because its key type is dealt with before that value is tested.
    const int hashId = pss ? kHashSha256 : rsaSigHash(sigOid);
    if (isBrokenHash(hashId)) {
        log.logError("Signatures made with MD2 or MD5 are not accepted: both hashes allow forged signatures.");
        return false;
    }
    if (certsig::isNonRsaKey(keyOid.getUtf8()))
        return certsig::verifyNonRsa(parts, sigOid, keyOid.getUtf8(), issuerKey, log);
    if (!keyOid.equalsUtf8(kOidRsa) && !keyOid.equalsUtf8(kOidRsaPss)) {
        log.logError("Unrecognized public key type.");
        return false;
    }
    const std::shared_ptr<const rsa_key> key = rsaPublicKey(log);
    if (!key) {
        log.logError("Invalid DER public key.");
        return false;
    }
    if (pss)
        return verifyRsaPss(parts, *key, log);
    if (hashId == kHashInvalid) {
        log.logError("Unsupported certificate signature algorithm.");
        return false;
    }
    return verifyRsaPkcs1(parts, hashId, *key, log);
}

// An explicitly registered root with this subject DN has the last word: if its key differs, the
// result is false and the system stores are not asked. They are tried only when no such root is
// registered and TrustSystemCaRoots is on. exact is set for the caller, who may then leave out the
// signature check.
bool ZandrelX509::trustSelfSigned(LogBase &log, bool &exact)
{
    DataBuffer rootDer;
    bool none = true;
    if (!TrustedRoots::lookupBySubjectDN(m_subjectValues.getUtf8(), rootDer, none)) {
        if (TrustedRoots::TrustSystemCaRoots.load() && isFoundInAnyTrustedCaRootsStore(log, &exact))
            return true;
        log.logError("This is not a trusted root certificate.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("This is an explicitly trusted root certificate.");
    exact = rootDer.equals(der);
    return isTrustedRootCert(rootDer, log);
}

// Equal bytes settle it at once. Otherwise the public keys are compared, so a root reissued with
// new dates or a new serial but the same key is still accepted.
bool ZandrelX509::isTrustedRootCert(const DataBuffer &rootDer, LogBase &log)
{
    CritSecExitor lock(*this);
    if (rootDer.equals(der)) {
        log.logInfo("The public key was successfully validated against the public key of the explicitly trusted "
                    "root cert.");
        return true;
    }
    ZandrelX509 *root = create();
    if (!root)
        return false;
    // A new model starts with a count of 0, so this makes it 1 and the release below frees it on
    // every path through the comparison.
    root->addRef();
    bool trusted = false;
    DataBuffer mine, theirs;
    if (!root->loadX509Der(rootDer, log)) {
        log.logError("Failed to load root certificate DER.");
    } else if (!getSpkiDer(mine, log) || !root->getSpkiDer(theirs, log)) {
        log.logError("Cannot compare public keys to validate root certificate.");
    } else if (mine.equals(theirs)) {
        log.logInfo("The public key was successfully validated against the public key of the explicitly trusted "
                    "root cert.");
        trusted = true;
    } else {
        log.logError("The public key of the root cert in the chain is not the same as the public key of the "
                     "explicitly trusted root cert.");
    }
    root->release();
    return trusted;
}

// exact is written only when a root is found, so a caller that wants a definite value must set it
// to false beforehand, as verifyCertSignature does.
bool ZandrelX509::isFoundInAnyTrustedCaRootsStore(LogBase &log, bool *exact)
{
    LogContextExitor ctx(log, "isFoundInAnyTrustedCaRootsStore", log.m_verboseLogging);
    // Both ROOT stores show the CA bundle first: a root it holds needs no store opened.
    bool inBundle = false;
    {
        // The lock is needed here only for reading der. The block ends this function's own hold on
        // it before any store is opened.
        CritSecExitor lock(*this);
        inBundle = capi::caBundleHolds(der.getData(), der.getSize());
    }
    if (inBundle) {
        if (exact)
            *exact = true;
        return true;
    }
    // The per-user store is tried before the machine store. A store that does not open counts as
    // not found, and the search goes on.
    for (bool machine : {false, true}) {
        CertificateStore *store = CertificateStore::openCertStore(machine, L"ROOT", true, log);
        const bool found = store && isInCertStore(*store, log, exact);
        delete store;
        if (found)
            return true;
    }
    return false;
}

bool ZandrelX509::isInCertStore(CertificateStore &store, LogBase &log, bool *exact)
{
    // A root found by its key identifier or name counts only with this certificate's
    // public key: both are plain text a forged certificate can copy.
    auto sameKey = [&](MsCertificate *found) {
        DataBuffer mine, theirs;
        CertDerParts parts;
        const bool same = found && found->getDer(theirs, nullptr) && getSpkiDer(mine, log) &&
                          parts.split(theirs.getData(), theirs.getSize()) &&
                          parts.spki.equals(DerSlice{mine.getData(), mine.getSize()});
        if (same && exact) {
            CritSecExitor lock(*this);
            *exact = theirs.equals(der);
        }
        delete found;
        return same;
    };
    StringBuffer ski;
    if (getSubjectKeyIdentifier(ski, log) && ski.getSize() > 0 &&
        sameKey(store.findCertBySubjectKeyId(ski.getString(), true, log))) {
        log.logData("foundRootBySubjectKeyID", ski.getString());
        return true;
    }
    // Reached when the certificate has no key identifier, when nothing was found by it, and also
    // when the one found had a different key.
    XString dn;
    if (getDN(true, true, dn, log) && sameKey(store.findCertBySubjectPart("DN", dn, false, false, log))) {
        log.logData("foundRootBySubjectDN", dn.getUtf8());
        return true;
    }
    return false;
}

// Hashes the whole SubjectPublicKeyInfo, not just the key bits. A hash name that is not recognised
// falls back to SHA-1. The text is appended, so out should be empty on entry if it is to hold the
// fingerprint alone.
bool ZandrelX509::getSpkiFingerprint(const StringBuffer &hashName, const StringBuffer &encoding, XString &out,
                                     LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "getSpkiFingerprint", log.m_verboseLogging);
    if (!spkiDerLocked(log))
        return false;
    int hashId = _zdHash::hashIdFromName(hashName.getString());
    if (hashId == kHashInvalid)
        hashId = kHashSha1;
    DataBuffer digest;
    _zdHash::doHash(cachedSpkiDer.getData(), cachedSpkiDer.getSize(), hashId, digest);
    StringBuffer text;
    if (!digest.encodeDb(encoding.getString(), text))
        return false;
    return out.appendUtf8(text.getString());
}

// The set is a comma-separated list: hash name, encoding, then one or more pins. For
// "sha256,base64,P1,P2" the fingerprint is computed once in that hash and encoding and compared
// with P1 and P2 at indexes 2 and 3; one match is enough. Fewer than three items leave no pin to
// compare, so the set is refused.
bool ZandrelX509::matchesPinSet(XString &pinSet, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "matchesPinSet", log.m_verboseLogging);
    ExtPtrArray items;
    items.setOwnsItems(true);
    StringBuffer text(pinSet.getUtf8());
    text.split(items, ',', true, false);
    if (items.getSize() < 3) {
        log.logError("Not enough strings in the pinset.");
        log.logData("pinset", text.getString());
        return false;
    }
    StringBuffer hashName(items.sbAt(0)->getString()), encoding(items.sbAt(1)->getString());
    hashName.trimWhitespace();
    encoding.trimWhitespace();
    XString fp;
    getSpkiFingerprint(hashName, encoding, fp, log);
    // Hex digits mean the same in either case, so both sides are lowered. In base64 the case
    // carries data, so there the comparison stays exact.
    const bool hex = encoding.beginsWithIgnoreCase("hex");
    StringBuffer mine(fp.getUtf8());
    if (hex)
        mine.toLowerCase();
    // When the fingerprint could not be made, mine is empty and the loop does not run. Without
    // that test an empty item in the list would count as a match.
    for (int32_t i = 2; mine.getSize() && i < items.getSize(); ++i) {
        StringBuffer pin(items.sbAt(i)->getString());
        pin.trimWhitespace();
        if (hex)
            pin.toLowerCase();
        if (pin.equalsSb(mine))
            return true;
    }
    log.logError("No SPKI pinning match found.");
    return false;
}
