// The check of a PFX's MacData: HMAC over the authenticated safe's data under
// the key derived from the password (RFC 7292 B.4), with the MAC's digest:
// SHA-1, or the SHA-2 digest OpenSSL 3 writes by default.
#include "pki/containers/Pkcs12.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/Der.h"
#include "pki/keys/KeyAsn.h"

namespace {

// The data OCTET STRING's content, or the concatenation of its parts when constructed.
void digestedData(Asn1 &octets, DataBuffer &out, LogBase &log)
{
    // An empty result is taken to mean the constructed form, whose bytes lie in the child strings
    // and are joined in order.
    octets.getContentBytes(out);
    if (!out.isEmpty())
        return;
    const int parts = octets.numSubItems();
    log.logDataLong("numOctetParts", parts);
    for (int i = 0; i < parts; ++i) {
        Asn1 *part = octets.getSubItem(i);
        DataBuffer bytes;
        if (part && part->getContentBytes(bytes))
            out.appendDb(bytes);
    }
}

// Whether the elements at p fill exactly n bytes, each nested one exactly its
// parent's content (indefinite ones up to their end-of-contents, which sets
// n to the bytes they took). Content of primitive elements is not looked into.
bool framesExactly(const unsigned char *p, uint32_t &n, bool untilEndOfContents, int depth)
{
    if (depth > Asn1::kMaxDepth)
        return false;
    LogNull quiet;
    uint32_t at = 0;
    while (at < n) {
        uint32_t tag = 0, dataLen = 0, headerLen = 0, counter = 0;
        uint8_t cls = 0;
        bool constructed = false, indefinite = false, eoc = false;
        if (!Der::parseAsnHeader(p + at, n - at, tag, cls, constructed, dataLen, headerLen, indefinite, eoc, counter,
                                 quiet) ||
            headerLen > n - at)
            return false;
        // An end-of-contents mark is valid only inside an indefinite-length element. There it sets
        // n to the bytes used, mark included, so that the caller can step past the element.
        if (eoc) {
            n = at + headerLen;
            return untilEndOfContents;
        }
        at += headerLen;
        // An indefinite element may use everything that remains, until the nested call reduces
        // inner to its real size. A definite one must fit in the rest; as at never exceeds n, the
        // subtraction cannot wrap.
        uint32_t inner = indefinite ? n - at : dataLen;
        if (indefinite ? !constructed : dataLen > n - at)
            return false;
        if (constructed && !framesExactly(p + at, inner, indefinite, depth + 1))
            return false;
        at += inner;
    }
    // Running out of bytes is the proper end for a definite length, but means a missing end mark
    // for an indefinite one. For 30 03 02 01 05, the outer header leaves 3 bytes and the INTEGER
    // inside uses exactly 3, so both levels end evenly.
    return !untilEndOfContents;
}

// Joins the forms in which one digest is needed: the OID in the file, the name deriveKey looks up,
// the id for the HMAC, and the digest size, which is also the length of the MAC key.
struct MacHash {
    const char *oid;
    const char *name;
    int id;
    uint32_t size;
};

// SHA-1 must stay first: macHashOf returns entry 0 when no OID matches.
const MacHash kMacHashes[] = {
    {"1.3.14.3.2.26", "sha1", kHashSha1, 20},
    {"2.16.840.1.101.3.4.2.1", "sha256", kHashSha256, 32},
    {"2.16.840.1.101.3.4.2.2", "sha384", kHashSha384, 48},
    {"2.16.840.1.101.3.4.2.3", "sha512", kHashSha512, 64},
};

// SHA-1 when the OID is absent or unknown.
const MacHash &macHashOf(const StringBuffer &oid)
{
    for (const MacHash &h : kMacHashes)
        if (oid.equals(h.oid))
            return h;
    return kMacHashes[0];
}

// Derives the MAC key with id byte 3, runs the HMAC over data and compares the result with the
// stored digest. The result is left in computed for the caller's log; if the derivation fails,
// computed keeps its previous value.
bool macMatches(XString &password, bool nullPassword, bool cutForm, const MacHash &hash, const DataBuffer &salt,
                int iterations, const DataBuffer &data, const DataBuffer &stored, DataBuffer &computed, LogBase &log)
{
    DataBuffer key;
    key.setSecure(true);
    if (!Pkcs12::deriveKey(password, nullPassword, salt, Pkcs12::kIdMac, iterations, hash.name, hash.size, key, log,
                           cutForm))
        return false;
    computed.clearData();
    Hmac::doHMAC(data.getData(), data.getSize(), key.getData(), int(key.getSize()), hash.id, computed);
    return computed.equals(stored);
}

} // namespace

// A null password is treated as an empty one. Writers differ on the empty password: some hash its
// two-byte terminator, others no password bytes at all, and only a try of each tells which was
// used. The flag reports the second form to the loader, which must then decrypt the same way; it
// is set before the retry, so it means something only when the result is true.
bool Pkcs12::verifyMacWithNullRetry(const DataBuffer &pfxDer, const char *passwordUtf8, bool &usedNullPassword,
                                    LogBase &log)
{
    usedNullPassword = false;
    const char *password = passwordUtf8 ? passwordUtf8 : "";
    if (verifyHmacIntegrity(pfxDer, password, false, log))
        return true;
    if (*password)
        return false;
    usedNullPassword = true;
    log.logInfo("Retry with NULL password instead of zero-length password.");
    return verifyHmacIntegrity(pfxDer, password, true, log);
}

// Walks the decoded PFX, a SEQUENCE of version, authSafe and an optional MacData, recomputes the
// MAC and compares it. The password pointer must not be null even when nullPassword is set; that
// form is asked for with an empty string and the flag.
bool Pkcs12::verifyHmacIntegrity(const DataBuffer &pfxDer, const char *passwordUtf8, bool nullPassword, LogBase &log)
{
    if (!passwordUtf8) {
        log.logError("Cannot verify PFX integrity, no password provided.");
        return false;
    }
    uint32_t consumed = 0;
    Asn1 *top = Asn1::DecodeToAsn(pfxDer.getData(), pfxDer.getSize(), consumed, log);
    if (!top) {
        log.logError("Failed to decode PFX ASN.1 for integrity verification.");
        return false;
    }
    keyasn::AsnRef owner(top);
    // A tree cut short by a broken length, or bytes after it, would let the
    // MacData go missing from a changed file.
    uint32_t framed = pfxDer.getSize();
    if (consumed != pfxDer.getSize() || !framesExactly(pfxDer.getData(), framed, false, 0)) {
        log.logError("PFX does not decode completely; its integrity cannot be verified.");
        log.logDataLong("numBytes", int32_t(pfxDer.getSize()));
        log.logDataLong("numBytesDecoded", int32_t(consumed));
        return false;
    }
    const int elements = top->numSubItems();
    // MacData is optional in the format. Without it there is nothing to compare, so true here says
    // nothing about whether the password is right.
    if (elements == 2) {
        log.logInfo("PFX does not have MacData for integrity verification.");
        return true;
    }
    if (elements != 3) {
        log.logError("PFX has neither two nor three elements.");
        log.logDataLong("numElements", elements);
        return false;
    }
    // authSafe is a ContentInfo: its item 0 is the content type, its item 1 the [0] wrapper around
    // the OCTET STRING whose content the MAC covers.
    Asn1 *authSafe = top->getSubItem(1);
    Asn1 *wrapper = authSafe ? authSafe->getSubItem(1) : nullptr;
    Asn1 *octets = wrapper ? wrapper->getSubItem(0) : nullptr;
    if (!authSafe || !wrapper || !octets) {
        log.logError(!authSafe ? "Unexpected ASN.1 (1)" : !wrapper ? "Unexpected ASN.1 (2)" : "Unexpected ASN.1 (3)");
        return false;
    }
    DataBuffer data;
    digestedData(*octets, data, log);
    if (data.isEmpty())
        log.logError("Failed to get data to be digested for password verification.");

    Asn1 *macData = top->getSubItem(2);
    Asn1 *saltNode = macData ? macData->getSubItem(1) : nullptr;
    if (!macData || !saltNode) {
        log.logError(!macData ? "Unexpected ASN.1 (4)" : "Unexpected ASN.1 (5)");
        return false;
    }
    DataBuffer salt;
    saltNode->getContentBytes(salt);
    log.logDataLong("saltNumBytes", int32_t(salt.getSize()));
    log.logDataBase64("saltBase64", salt.getData(), salt.getSize());
    // The count has a default of 1 in the format and is then left out of the file, so a missing
    // third item is normal.
    int iterations = 1;
    if (!macData->getSubItemInt(2, iterations) || iterations < 1)
        iterations = 1;
    log.logDataLong("numIterations", iterations);

    StringBuffer macOid;
    // The path takes the first item at each of three levels: the DigestInfo, its
    // AlgorithmIdentifier, and the OID. Its digits count from 1, while getSubItem counts from 0.
    macData->getOidAtPath("111", macOid);
    const MacHash &hash = macHashOf(macOid);
    log.logDataSb("macHashOid", macOid);
    DataBuffer stored;
    Asn1 *digestInfo = macData->getSubItem(0);
    if (digestInfo)
        digestInfo->getSubItemContent(1, stored);
    log.logDataHex("macStoredDigest", stored);

    XString password;
    password.setFromUtf8(passwordUtf8);
    DataBuffer computed;
    // The whole password goes first, as the standard has it, and the cut form only after a
    // failure. A password of 40 characters may thus be tried twice, one of 20 only once.
    bool ok = macMatches(password, nullPassword, false, hash, salt, iterations, data, stored, computed, log);
    if (!ok && isCutByOldRule(password)) {
        log.logInfo("Retrying with the password cut to its first 32 characters, as older writers derived the keys.");
        ok = macMatches(password, nullPassword, true, hash, salt, iterations, data, stored, computed, log);
    }
    if (ok) {
        log.logInfo("Password and HMAC verified.");
        return true;
    }
    log.logInfo("Failed to verify PFX HMAC with password.");
    log.logDataHex("computedDigest", computed);
    return false;
}
