// Verifying a SignedData: one pass over the content computes every digest
// the message names; each signer's message digest is compared, its
// certificate found in the caller's sources and its signature checked. A
// signer counts only when its signature was checked and matched.
#include "pki/pkcs7/Pkcs7SignedData.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/Md2.h"
#include "crypto/hash/Md5.h"
#include "crypto/hash/Sha2.h"
#include "crypto/rsa/Rsa2.h"
#include "json/ClsJsonObject.h"
#include "os/io/DataSource.h"
#include "os/io/IoParams.h"
#include "os/io/MemoryDataSource.h"
#include "pki/asn1/Der.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7EnvelopedData.h"
#include "pki/pkcs7/SignerInfo.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/CertKeySignature.h"
#include "pki/x509/PathConstraints.h"
#include "pki/x509/ZandrelX509.h"
#include "pki/x509/ZandrelX509Holder.h"

namespace {

// One supported digest: its identifier, its name in the JSON report, its hash id and its log
// texts. The row's index in kDigests also selects the entry in both arrays of Digests.
struct DigestRow {
    const char *oid;
    const char *jsonName;
    int hashId;
    const char *started;
    const char *mismatch;
    const char *verboseTag;
};

const DigestRow kDigests[] = {
    {"1.3.14.3.2.26", "sha1", kHashSha1, "Computing SHA1 message digest.", "SHA1 message digest does not match.",
     "sha1_hash"},
    {"1.2.840.113549.2.5", "md5", kHashMd5, "Computing MD5 message digest.", "MD5 message digest does not match.",
     "md5_hash"},
    {"1.2.840.113549.2.2", "md2", kHashMd2, "Computing MD2 message digest.", "MD2 message digest does not match.",
     "md2_hash"},
    {"2.16.840.1.101.3.4.2.1", "sha256", kHashSha256, "Computing SHA256 message digest.",
     "SHA256 message digest does not match.", "sha256_hash"},
    {"2.16.840.1.101.3.4.2.2", "sha384", kHashSha384, "Computing SHA384 message digest.",
     "SHA384 message digest does not match.", "sha384_hash"},
    {"2.16.840.1.101.3.4.2.3", "sha512", kHashSha512, "Computing SHA512 message digest.",
     "SHA512 message digest does not match.", "sha512_hash"},
};
// Must equal the number of rows in kDigests: it bounds the search in rowOf and sizes the arrays in
// Digests, so a row added without raising it would never be found.
constexpr int kNumDigests = 6;
constexpr const char *kSha224Oid = "2.16.840.1.101.3.4.2.4";
constexpr const char *kPssOid = "1.2.840.113549.1.1.10";
constexpr uint32_t kReadChunk = 4096;

// Turns a digest identifier into its row, 0 to 5. Null and unknown identifiers give -1, which must
// be ruled out before the result is used as an index.
int rowOf(const char *oid)
{
    for (int i = 0; i < kNumDigests; ++i)
        if (oid && std::strcmp(oid, kDigests[i].oid) == 0)
            return i;
    return -1;
}

// Adds a clearer message when an identifier that rowOf refused is SHA-224, which has no row in
// kDigests. For other identifiers it logs nothing.
void explainSha224(const char *oid, LogBase &log)
{
    if (oid && std::strcmp(oid, kSha224Oid) == 0)
        log.logError("SHA-224 is not supported by this library.");
}

// One running digest by hash id.
class RunningDigest {
public:
    // Creates the hash object for hashId; of the three pointers, the one set here is what update
    // and finish work on. m_id is kept because finish needs it for the digest length.
    bool start(int hashId)
    {
        m_id = hashId;
        if (hashId == kHashMd5)
            return (m_md5 = std::make_unique<_zdMd5>()) != nullptr;
        if (hashId == kHashMd2)
            return (m_md2 = std::make_unique<_zdMd2>()) != nullptr;
        // MD5 and MD2 have returned by now. SHA-1 is served by the same factory under 160 bits,
        // and any id not named here falls to 512.
        const int bits = hashId == kHashSha1 ? 160 : hashId == kHashSha256 ? 256 : hashId == kHashSha384 ? 384 : 512;
        m_sha.reset(_zdSha2::createSha2(bits));
        return m_sha != nullptr;
    }
    bool started() const { return m_sha || m_md5 || m_md2; }
    void update(const unsigned char *p, uint32_t n)
    {
        if (m_sha)
            m_sha->update(p, n);
        else if (m_md5)
            m_md5->update(p, n);
        else if (m_md2)
            m_md2->update(p, n);
    }
    void finish(DataBuffer &out)
    {
        // 64 bytes hold the longest digest, SHA-512. Only the length that belongs to m_id is
        // appended, for example 32 bytes for SHA-256.
        unsigned char digest[64] = {};
        if (m_sha)
            m_sha->final(digest);
        else if (m_md5)
            m_md5->final(digest);
        else if (m_md2)
            m_md2->final(digest);
        out.append(digest, _zdHash::hashLen(m_id));
    }

private:
    int m_id = 0;
    std::unique_ptr<_zdSha2> m_sha;
    std::unique_ptr<_zdMd5> m_md5;
    std::unique_ptr<_zdMd2> m_md2;
};

// The state of one verification: running digests and the finished content digests.
struct Digests {
    RunningDigest running[kNumDigests];
    DataBuffer content[kNumDigests];

    // Starting a row twice is harmless: when the message's list and two signers all name SHA-256,
    // the first call creates the digest and the others return true, leaving the running one alone.
    bool startRow(int row, LogBase &log)
    {
        if (running[row].started())
            return true;
        log.logInfo(kDigests[row].started);
        return running[row].start(kDigests[row].hashId);
    }
};

// Appends name to the JSON array of digest algorithms, and does nothing when the log has no JSON
// object. The current size is the index of the new entry: with two names present it writes to
// index 2. A negative size is taken as 0.
void recordJson(const char *name, LogBase &log)
{
    ClsJsonObject *json = log.getJson();
    if (!json)
        return;
    LogNull quiet;
    const int i = json->sizeOfArray("pkcs7.verify.digestAlgorithms", quiet);
    json->setI(i < 0 ? 0 : i);
    json->updateString("pkcs7.verify.digestAlgorithms[i]", name, quiet);
}

// Used twice in verifySignature, on the signer's digest algorithm and on the digest behind the
// signature itself, so that neither can be MD2 or MD5.
bool isBrokenHash(int hashId) { return hashId == kHashMd2 || hashId == kHashMd5; }

// The signature kinds and their texts: over the authenticated attributes, or over the content digest.
enum class Kind { Dsa, Ecc, Pss, RsaV15 };

struct CheckTexts {
    const char *verified;
    const char *invalid;
    const char *couldNotRun;
};

// The texts of one check. For DSA and ECC the second set ends in two dots, which shows in a log
// that the signature was over the content digest and not over the attributes. couldNotRun is empty
// for both RSA kinds because checkSignature never reports them as not run.
CheckTexts textsFor(Kind kind, bool overAttributes)
{
    switch (kind) {
    case Kind::Dsa:
        return overAttributes ? CheckTexts{"DSA signature verified.", "DSA signature is invalid.",
                                           "Failed to verify DSA signature."}
                              : CheckTexts{"DSA signature verified..", "DSA signature is invalid..",
                                           "Failed to verify DSA signature.."};
    case Kind::Ecc:
        return overAttributes ? CheckTexts{"ECC signature verified.", "ECC signature is invalid.",
                                           "Failed to verify ECC signature."}
                              : CheckTexts{"ECC signature verified..", "ECC signature is invalid..",
                                           "Failed to verify ECC signature.."};
    case Kind::Pss:
        return overAttributes ? CheckTexts{"RSASSA-PSS signature of authenticated attributes is valid.",
                                           "RSASSA-PSS signature of authenticated attributes is invalid.", ""}
                              : CheckTexts{"RSASSA-PSS signature is valid.", "RSASSA-PSS signature validation failed.",
                                           ""};
    default:
        return overAttributes ? CheckTexts{"Digest of authenticated attributes DER matches.",
                                           "Authenticated attributes DER digest does not match the decrypted digest.",
                                           ""}
                              : CheckTexts{"Calculated digest matches the decrypted digest.",
                                           "Calculated digest does not match the decrypted digest.", ""};
    }
}

// The signature checked over digest (made with hashId); the verdict.
bool checkSignature(Kind kind, SignerInfo &signer, _zdPublicKey &key, int hashId, const DataBuffer &digest,
                    const DataBuffer &recovered, bool overAttributes, LogBase &log)
{
    const CheckTexts texts = textsFor(kind, overAttributes);
    const DataBuffer &sig = signer.m_encryptedDigest;
    // Two separate outcomes: ran is false when a DSA or ECC check could not be carried out, valid
    // is false when it was and the signature did not match. Both give a false result, with
    // different log texts.
    bool ran = true, valid = false;
    switch (kind) {
    case Kind::Dsa:
        ran = _zdDsa::verifyAsnSignature(sig.getData(), sig.getSize(), digest.getData(), digest.getSize(),
                                         *key.getDsaKey(), valid, log);
        break;
    case Kind::Ecc:
        ran = key.getEccKey()->eccVerifyHash(sig.getData(), sig.getSize(), digest.getData(), digest.getSize(), valid,
                                             log);
        break;
    case Kind::Pss:
        valid = Rsa2::verifyRsaPss(sig.getData(), sig.getSize(), digest.getData(), digest.getSize(), hashId,
                                   *key.getRsaKey(), log);
        break;
    case Kind::RsaV15:
        valid = certsig::digestInfoMatches(hashId, digest, recovered);
        // This failure logs both digests for comparison and returns at once, so that the shared
        // code below does not log the invalid text a second time.
        if (!valid && overAttributes) {
            log.logError(texts.invalid);
            log.logDataHex("aaDigest", digest);
            log.logDataUint32("aaDigestSize", digest.getSize());
            log.logDataHex("decryptedDigest", recovered);
            log.logDataUint32("decryptedDigestSize", recovered.getSize());
            return false;
        }
        break;
    }
    if (!ran) {
        log.logError(texts.couldNotRun);
        return false;
    }
    if (valid)
        log.logInfo(texts.verified);
    else
        log.logError(texts.invalid);
    return valid;
}

} // namespace

// Looks up the signer's certificate by serial number, issuer CN and issuer DN. An empty CN is only
// logged, since the DN still goes into the lookup, but an empty serial ends the search. Null makes
// verifySignature pass over this signer.
ZandrelX509 *Pkcs7_SignedData::getSignerInfoCert(SignerInfo &signer, SystemCerts &systemCerts, LogBase &log)
{
    LogContextExitor ctx(log, "getSignerInfoCert");
    if (signer.m_issuerCN.isEmpty()) {
        log.logInfo("Warning: Issuer CN is emtpy.");
        log.logDataXString("issuerDN", signer.m_issuerDN);
    } else {
        log.logDataXString("issuerCN", signer.m_issuerCN);
    }
    if (signer.m_serialNumber.isEmpty()) {
        log.logInfo("Serial number is emtpy.");
        return nullptr;
    }
    log.logDataXString("serialNum", signer.m_serialNumber);
    ZandrelX509 *cert = systemCerts.findX509(signer.m_serialNumber.getUtf8(), signer.m_issuerCN.getUtf8(),
                                             signer.m_issuerDN.getUtf8(), log);
    if (!cert)
        log.logInfo("Cannot find the signing certificate.");
    return cert;
}

// Adds to both lists or to neither, so one index means the same signer in signerCerts and
// signingTimes. That index is not the one in signerInfos, because signers without a certificate
// are left out: if the first of three has none, the second signer is at index 0.
void Pkcs7_SignedData::recordSigner(ZandrelX509 *cert, const StringBuffer &signingTime)
{
    if (ZandrelX509Holder *holder = ZandrelX509Holder::createFromX509(cert)) {
        signerCerts.appendObject(holder);
        signingTimes.appendNewSb(signingTime.getString());
    }
}

// Turns the attributes into XML and takes the first utctime after the signing-time identifier:
// "<utctime>240131120000Z</utctime>" gives "240131120000Z". False means that the DER could not be
// converted. Attributes without such a time give true with out empty, so a caller that needs the
// time must test out.
bool Pkcs7_SignedData::extractSigningTime(const DataBuffer &authAttrDer, StringBuffer &out, LogBase &)
{
    out.clear();
    StringBuffer xml;
    LogNull quiet;
    if (!Der::der_to_xml(authAttrDer, true, false, xml, nullptr, quiet))
        return false;
    const char *p = std::strstr(xml.getString(), "<oid>1.2.840.113549.1.9.5</oid>");
    p = p ? std::strstr(p, "<utctime>") : nullptr;
    if (p) {
        p += std::strlen("<utctime>");
        const char *end = std::strchr(p, '<');
        // The text runs up to the next tag, or to the end of the string if there is none.
        out.appendN(p, uint32_t(end ? end - p : std::strlen(p)));
    }
    return true;
}

// Works in stages that depend on each other: start every digest needed, read the content once,
// compare message digests, then check each signer's certificate and signature, and last the
// certificate chains if asked for. The content parameter hides the member of the same name;
// verifyOpaqueSignature passes that member in as a source.
bool Pkcs7_SignedData::verifySignature(DataSource &content, const ExtPtrArray &authAttrDers, SystemCerts &systemCerts,
                                       LogBase &log)
{
    LogContextExitor ctx(log, "verifySignature");
    // Results of an earlier run are dropped first, so the certificates, times and flags read
    // afterwards belong to this call.
    certCheckDone = false;
    certCheckPassed = false;
    signerCerts.removeAllObjects();
    signingTimes.removeAllObjects();
    log.logDataLong("numSigners", signerInfos.getSize());
    log.logDataLong("numDigestAlgorithms", digestAlgorithms.getSize());

    auto digests = std::make_unique<Digests>();
    for (int32_t i = 0; i < digestAlgorithms.getSize(); ++i) {
        const auto *alg = static_cast<const AlgorithmIdentifier *>(digestAlgorithms.elementAt(i));
        const int row = rowOf(alg->m_oid.getString());
        // An unsupported algorithm in the message's list is skipped, as perhaps no signer uses it.
        // If one does, the next loop ends the verification.
        if (row < 0) {
            log.logError("Unsupported PKCS7 digest algorithm.");
            log.logDataSb("digestOid", alg->m_oid);
            explainSha224(alg->m_oid.getString(), log);
            continue;
        }
        // Tested before startRow, which would make it started: an algorithm listed twice is
        // reported once.
        if (!digests->running[row].started())
            recordJson(kDigests[row].jsonName, log);
        digests->startRow(row, log);
    }
    // Every signer's own digest is computed, also for a signer without
    // attributes, whose signature is over the content digest.
    for (int32_t i = 0; i < signerInfos.getSize(); ++i) {
        auto *signer = static_cast<SignerInfo *>(signerInfos.elementAt(i));
        const int row = rowOf(signer->m_digestAlgOid.getUtf8());
        // Returning here lets the later loops use rowOf on a signer's algorithm as an index
        // without testing for -1 again.
        if (row < 0) {
            log.logInfo("Unrecognized sigInfo digest algorithm");
            log.logDataXString("sigInfoDigestAlgOid", signer->m_digestAlgOid);
            explainSha224(signer->m_digestAlgOid.getUtf8(), log);
            return false;
        }
        digests->startRow(row, log);
    }

    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[5000]);
    if (!buffer) {
        log.logError("Failed to allocate memory for hashing.");
        return false;
    }
    uint64_t total = 0;
    _zdIoParams io;
    // The content is read once, and each block goes to all running digests, so the source never
    // has to be rewound. Every digest must therefore have been started before this loop. A block
    // is at most 4096 bytes, which fits the buffer of 5000.
    while (!content.endOfStream()) {
        uint32_t n = 0;
        bool eos = false;
        if (!content.readSource(buffer.get(), kReadChunk, n, eos, io, 0, log) || n == 0)
            break;
        for (RunningDigest &d : digests->running)
            if (d.started())
                d.update(buffer.get(), n);
        total += n;
        if (eos)
            break;
    }
    buffer.reset();
    log.logDataInt64("numBytesDigested", int64_t(total));
    for (int row = 0; row < kNumDigests; ++row) {
        if (!digests->running[row].started())
            continue;
        digests->running[row].finish(digests->content[row]);
        if (log.m_verboseLogging)
            log.logDataHex(kDigests[row].verboseTag, digests->content[row]);
    }

    // A mismatch in one signer makes the whole result false, even if another signer's signature is
    // good.
    bool allDigestsMatch = true;
    log.logDataLong("numSigners", signerInfos.getSize());
    for (int32_t i = 0; i < signerInfos.getSize(); ++i) {
        auto *signer = static_cast<SignerInfo *>(signerInfos.elementAt(i));
        log.logDataXString("signerDigestAlgOid", signer->m_digestAlgOid);
        log.logDataUint32("messageDigestSize", signer->m_messageDigest.getSize());
        // A signer without attributes has no message digest, as its signature is over the content
        // digest itself. That alone must not count as a mismatch, so allDigestsMatch stays as it
        // is; the loop below deals with such a signer by whether it has attributes.
        if (signer->m_messageDigest.isEmpty()) {
            log.logError("SignerInfo message digest is empty.");
            continue;
        }
        const int row = rowOf(signer->m_digestAlgOid.getUtf8());
        if (!signer->m_messageDigest.equals(digests->content[row])) {
            if (kDigests[row].hashId == kHashSha1) {
                log.logDataHex("computedHash", digests->content[row]);
                log.logDataHex("receivedHash", signer->m_messageDigest);
            }
            log.logError(kDigests[row].mismatch);
            allDigestsMatch = false;
        }
    }

    // One verified signer is enough here: of two signers, one without a certificate and one whose
    // signature matches, the result can still be true.
    bool anyVerified = false;
    for (int32_t i = 0; i < signerInfos.getSize(); ++i) {
        LogContextExitor signerCtx(log, "Signer");
        auto *signer = static_cast<SignerInfo *>(signerInfos.elementAt(i));
        ZandrelX509 *cert = getSignerInfoCert(*signer, systemCerts, log);
        // Without a certificate there is no key to check with. The signer is neither recorded nor
        // counted.
        if (!cert)
            continue;
        StringBuffer signingTime;
        const int signerRow = rowOf(signer->m_digestAlgOid.getUtf8());
        // Refused before the key is even loaded. The certificate is still recorded, with an empty
        // signing time, so the caller can see who the signer was.
        if (isBrokenHash(kDigests[signerRow].hashId)) {
            log.logError("Signatures made with MD2 or MD5 are not accepted: both hashes allow forged signatures.");
            recordSigner(cert, signingTime);
            continue;
        }
        DataBuffer spki;
        if (!cert->x509_getPublicKey(spki, log)) {
            log.logInfo("Failed to get public key..");
            recordSigner(cert, signingTime);
            continue;
        }
        _zdPublicKey key;
        if (!key.loadAnyDer(spki, log)) {
            log.logError("Invalid public key DER.");
            continue;
        }
        // The type of the certificate's key decides first. The signer's algorithm identifier is
        // asked only when the key is neither DSA nor ECC, to tell PSS from v1.5.
        const Kind kind = key.isDsa()   ? Kind::Dsa
                          : key.isEcc() ? Kind::Ecc
                          : signer->m_signerAlgOid.equalsUtf8(kPssOid) ? Kind::Pss
                                                                        : Kind::RsaV15;
        StringBuffer digestOid;
        DataBuffer unsigned_, recovered;
        // A PSS signature does not give back a digest that could be compared, so unsignDigest is
        // not called, recovered stays empty, and the hash comes from the signer's PSS parameters.
        if (kind == Kind::Pss) {
            // RFC 4055: the PSS hash defaults to SHA-1.
            digestOid.setString(signer->m_pssHashAlg.isEmpty() ? "1.3.14.3.2.26" : signer->m_pssHashAlg.getUtf8());
        } else if (!signer->unsignDigest(key, digestOid, unsigned_, recovered, log)) {
            log.logInfo("Failed to unsign digest.");
            recordSigner(cert, signingTime);
            continue;
        }
        if (kind == Kind::Dsa)
            log.logInfo("Verifying DSA signature...");
        else if (kind == Kind::Ecc)
            log.logInfo("Verifying ECC signature...");
        log.logDataSb("digestOid", digestOid);

        const int row = rowOf(digestOid.getString());
        // Attributes are matched to signers by position: entry i belongs to signer i. A missing or
        // empty entry means that the signature is over the content digest.
        const DataBuffer *attrs =
            i < authAttrDers.getSize() ? static_cast<const DataBuffer *>(authAttrDers.elementAt(i)) : nullptr;
        const bool overAttributes = attrs && !attrs->isEmpty();
        bool verified = false;
        // Tested again because digestOid comes from the signature or its parameters and may name
        // another hash than the signer's digest algorithm, which was tested above.
        if (row < 0 || isBrokenHash(kDigests[row].hashId)) {
            log.logError(overAttributes ? "Unrecognized signature digest OID" : "Unrecognized digest OID");
            log.logDataSb("digestOID", digestOid);
            explainSha224(digestOid.getString(), log);
        } else if (overAttributes && signer->m_messageDigest.isEmpty()) {
            log.logError("Authenticated attributes without a message digest do not bind the content.");
        } else if (overAttributes) {
            extractSigningTime(*attrs, signingTime, log);
            // The attributes are hashed afresh with the signature's own hash, so unlike the branch
            // for the content digest this one does not need row to equal signerRow.
            DataBuffer attrsDigest;
            _zdHash::doHash(attrs->getData(), attrs->getSize(), kDigests[row].hashId, attrsDigest);
            verified = checkSignature(kind, *signer, key, kDigests[row].hashId, attrsDigest, recovered, true, log);
        } else if (row != signerRow) {
            log.logError("The signature's digest algorithm is not the signer's.");
        } else {
            verified = checkSignature(kind, *signer, key, kDigests[row].hashId, digests->content[row], recovered,
                                      false, log);
        }
        // Recorded whatever the verdict, so being in signerCerts does not mean that the signature
        // matched. The signing time is filled only for signers whose attributes were examined.
        recordSigner(cert, signingTime);
        anyVerified = anyVerified || verified;
    }

    if (allDigestsMatch)
        log.logInfo("All digests verified.");
    else
        log.logError("One more more digests did not match.");
    // Stays true when no certificate check was requested, so that the result then rests on
    // signatures and digests alone. certCheckDone tells the caller which case applied.
    bool certsOk = true;
    if (anyVerified && certCheckRequested) {
        certCheckDone = true;
        certCheckPassed = verifySigningCertSignatures(systemCerts, log);
        if (certCheckPassed)
            log.logInfo("Signing certificates verified.");
        else
            log.logError("Signing certificate(s) not verified.");
        certsOk = certCheckPassed;
    } else if (anyVerified) {
        log.logInfo("Skipped verification of certificates.");
    } else {
        log.logError("Failed to verify signature.");
    }
    return anyVerified && allDigestsMatch && certsOk;
}

// Verifies the content carried in the message itself. out receives its copy before the check, so
// it is filled even when the result is false, and a caller must go by the return value before
// using it.
bool Pkcs7_SignedData::verifyOpaqueSignature(DataBuffer &out, const ExtPtrArray &authAttrDers,
                                             SystemCerts &systemCerts, LogBase &log)
{
    LogContextExitor ctx(log, "verifyOpaqueSignature");
    out.clearData();
    out.appendDb(content);
    MemoryDataSource src;
    src.setSourceData(content.getData(), content.getSize());
    return verifySignature(src, authAttrDers, systemCerts, log);
}

// Needs signerCerts as verifySignature has just filled it. One certificate that fails makes the
// result false, including that of a signer whose own signature did not match.
bool Pkcs7_SignedData::verifySigningCertSignatures(SystemCerts &systemCerts, LogBase &log)
{
    LogContextExitor ctx(log, "verifySigningCertSignatures");
    for (int32_t i = 0; i < signerCerts.getSize(); ++i) {
        if (!verifyCertSignaturesToRoot(ZandrelX509Holder::x509At(signerCerts, i), systemCerts, log)) {
            log.logError("Failed to verify signing certificate signature.");
            return false;
        }
    }
    return true;
}

// Climbs from cert to its issuer, checking each signature with the issuer's certificate, until a
// self-issued certificate is reached. path collects the certificates from the signer's up to the
// root, for the constraints check at the end. A null cert gives false.
bool Pkcs7_SignedData::verifyCertSignaturesToRoot(ZandrelX509 *cert, SystemCerts &systemCerts, LogBase &log)
{
    LogContextExitor ctx(log, "verifyCertSignaturesToRoot");
    std::vector<ZandrelX509 *> path;
    for (int count = 1; cert; ++count) {
        // Up to 20 certificates are examined and the 21st is refused. This also ends the climb
        // when certificates name each other as issuer in a circle.
        if (count > 20) {
            log.logError("Too many certs in chain.");
            return false;
        }
        LogContextExitor one(log, "verifyCertSignature");
        XString dn;
        cert->getDN(true, false, dn, log);
        log.logDataXString("certToVerify", dn);
        path.push_back(cert);
        if (cert->isSelfIssued(log)) {
            if (log.m_verboseLogging)
                log.logInfo("This is the root certificate.");
            // A self-issued certificate is checked without a separate issuer. The path constraints
            // are tested only here, because they need the complete path.
            return cert->verifyCertSignature(nullptr, log) && pathconstraints::holds(path, log);
        }
        // The issuer's name is fetched in two forms because the lookup takes both. Only a failure
        // of the first ends the check.
        XString issuerValues, issuerNamed;
        if (!cert->getDN(false, false, issuerValues, log)) {
            log.logError("Cannot get issuer DN.");
            return false;
        }
        cert->getDN(false, true, issuerNamed, log);
        ZandrelX509 *issuer = systemCerts.findBySubjectDN_x509(issuerValues, issuerNamed, true, log);
        if (!issuer) {
            log.logError("Failed to find issuer certificate.");
            log.logDataXString("issuerDN", issuerValues);
            return false;
        }
        if (!cert->verifyCertSignature(issuer, log)) {
            log.logError("Certificate signature verification failed.");
            return false;
        }
        cert = issuer;
    }
    return false;
}

bool Pkcs7::verifyDetachedSignature(DataSource &content, SystemCerts &systemCerts, LogBase &log)
{
    LogContextExitor ctx(log, "verifyDetachedSignature");
    if (!signedData) {
        log.logError("Cannot verify detached signature -- not a PKCS7 SignedData object.");
        return false;
    }
    // Copied on each call, since verifySignature reads certCheckRequested from the SignedData and
    // not from this object.
    signedData->certCheckRequested = m_verifySignerCerts;
    return signedData->verifySignature(content, authAttrDers, systemCerts, log);
}

bool Pkcs7::verifyOpaqueSignature(DataBuffer &out, SystemCerts &systemCerts, LogBase &log)
{
    if (!signedData) {
        log.logError("Cannot verify opaque signature -- not a PKCS7 SignedData object.");
        return false;
    }
    signedData->certCheckRequested = m_verifySignerCerts;
    return signedData->verifyOpaqueSignature(out, authAttrDers, systemCerts, log);
}

// Opens either type of message: an envelope is decrypted, a signed message is verified and its
// content put in out. For a signed message certDer is left alone and notExportable stays false.
bool Pkcs7::unEnvelope3(bool signatureOnly, SystemCerts &systemCerts, DataBuffer &out, DataBuffer &certDer,
                        bool &notExportable, bool &wasSigned, LogBase &log)
{
    LogContextExitor ctx(log, "unEnvelope3");
    notExportable = false;
    wasSigned = false;
    if (envelopedData) {
        // An envelope has no signature to check at this level, so a caller that wants only
        // verification gets false and nothing is decrypted.
        if (signatureOnly) {
            log.logInfo("Only doing signature verification...");
            return false;
        }
        return envelopedData->unEnvelope_encrypted(systemCerts, out, certDer, notExportable, log);
    }
    if (signedData) {
        // Set before the verification, so it stays true when that fails: the caller can tell a
        // signed message with a bad signature from a message that was not signed.
        wasSigned = true;
        return verifyOpaqueSignature(out, systemCerts, log);
    }
    log.logError("Cannot unenvelope (3) -- not a PKCS7 EnvelopedData object.");
    return false;
}
