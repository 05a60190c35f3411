/*
 * Asks the OCSP responders named in a certificate whether it is revoked, and judges their answers.
 * One request, with a random nonce, is built from hashes of the issuer's name and key plus the
 * serial, and posted to each address in turn until an answer gives a verdict. An answer is parsed,
 * its nonce compared and its signature verified before any status in it is read. Whatever is
 * malformed, stale, badly signed or about another certificate yields None, so None means no usable
 * answer and never a good certificate.
 */
#include "pki/capi/OcspCheck.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/hash/Sha1.h"
#include "crypto/rng/ZandrelRand.h"
#include "pki/asn1/Der.h"
#include "pki/asn1/DerCursor.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/DecodedExtension.h"
#include "pki/capi/DerFields.h"
#include "pki/capi/RevocationHttp.h"
#include "pki/x509/CertDerParts.h"
#include "pki/x509/ZandrelX509.h"

namespace capi {

namespace {

constexpr uint32_t kTimeoutMs = 15000;
// In ticks of 100 nanoseconds this is 3,000,000,000, more than a signed 32-bit integer holds,
// hence the LL.
constexpr int64_t kClockSkew = 5LL * 60 * 10000000; // five minutes in FILETIME units
constexpr unsigned char kSha1AlgId[] = {0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00};
// The three identifiers below are bare OID contents without tag and length: requestFor adds those
// through tlv, and the comparisons use contents already taken out of their element.
constexpr unsigned char kNonceOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01, 0x02};
constexpr unsigned char kBasicOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01, 0x01};
constexpr unsigned char kOcspOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01};

std::string bytes(const unsigned char *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }
std::string bytes(const DerSlice &s) { return bytes(s.p, s.n); }

// Wraps content in one DER element. Nested structures are built from the inside out, because an
// outer length is known only when the inner bytes are complete.
std::string tlv(unsigned char tag, const std::string &content)
{
    DataBuffer out;
    Der::writePrimitive(tag, reinterpret_cast<const unsigned char *>(content.data()), uint32_t(content.size()), out);
    return bytes(out.getData(), out.getSize());
}

std::string sha1(const unsigned char *p, uint32_t n)
{
    unsigned char h[20];
    _zdSha1::sha1Bytes(p, n, h);
    return bytes(h, 20);
}

struct CertId {
    std::string nameHash, keyHash, serial; // serial most significant first
};

// The name hash covers the issuer name as encoded in the certificate, the key hash only the key
// bits without their tag, length and unused-bits byte. CryptoAPI keeps the serial least
// significant byte first, so 03 02 01 in memory is turned into 01 02 03, the order DER uses.
CertId certIdOf(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer)
{
    const CRYPT_INTEGER_BLOB &s = cert->pCertInfo->SerialNumber;
    std::string serial = bytes(s.pbData, s.cbData);
    std::reverse(serial.begin(), serial.end());
    const CRYPT_BIT_BLOB &key = issuer->pCertInfo->SubjectPublicKeyInfo.PublicKey;
    return {sha1(cert->pCertInfo->Issuer.pbData, cert->pCertInfo->Issuer.cbData), sha1(key.pbData, key.cbData),
            serial};
}

std::string requestFor(const CertId &id, const std::string &nonce)
{
    const std::string certId = tlv(0x30, bytes(kSha1AlgId, sizeof kSha1AlgId) + tlv(0x04, id.nameHash) +
                                             tlv(0x04, id.keyHash) + tlv(0x02, id.serial));
    // The nonce is wrapped twice: it is an octet string of its own, and the extension's value is
    // an octet string around that. 16 bytes become 18, then 20.
    const std::string nonceExt =
        tlv(0x30, tlv(0x06, bytes(kNonceOid, sizeof kNonceOid)) + tlv(0x04, tlv(0x04, nonce)));
    // From the inside out: the single request, the list of requests, the body with the extensions
    // under context tag 2, and the outer message, which carries no signature.
    return tlv(0x30, tlv(0x30, tlv(0x30, tlv(0x30, certId)) + tlv(0xA2, tlv(0x30, nonceExt))));
}

// Only the algorithm's OID is compared, not its parameters, as responders may write those
// differently. An id made with another hash does not match, even for the same certificate. The
// cursor is a copy, so the caller's position does not move.
bool sameCertId(DerCursor c, const CertId &id)
{
    DerSlice alg, oid, name, key, serial;
    Tlv t;
    if (!c.enter(0, 16) || !c.take(alg, t) || t.tag != 16)
        return false;
    // alg spans the whole element, so its header is stepped over to reach the OID inside.
    DerCursor a{alg.p + t.headerLen, t.dataLen};
    return a.takeContent(0, 6, oid) && bytes(oid) == bytes(kSha1AlgId + 4, 5) && c.takeContent(0, 4, name) &&
           c.takeContent(0, 4, key) && c.takeContent(0, 2, serial) && bytes(name) == id.nameHash &&
           bytes(key) == id.keyHash && bytes(serial) == id.serial;
}

std::vector<std::string> responderUrls(PCCERT_CONTEXT cert)
{
    std::vector<std::string> urls;
    const CERT_EXTENSION *e =
        CertFindExtension("1.3.6.1.5.5.7.1.1", cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
    // Without the extension the cursor is empty, enter fails and the list of addresses comes back
    // empty.
    DerCursor list{e ? e->Value.pbData : nullptr, e ? e->Value.cbData : 0};
    if (!list.enter(0, 16))
        return urls;
    while (list.n > 0) {
        DerSlice whole, method, uri;
        Tlv t;
        if (!list.take(whole, t))
            break;
        // The entry is read through its own cursor. One with another access method or another kind
        // of name is skipped, and list already stands at the next.
        DerCursor d{whole.p, whole.n};
        if (d.enter(0, 16) && d.takeContent(0, 6, method) && bytes(method) == bytes(kOcspOid, sizeof kOcspOid) &&
            d.takeContent(2, 6, uri))
            urls.push_back(bytes(uri));
    }
    return urls;
}

// Holds one reference to a ZandrelX509 loaded from a context and gives it back on destruction.
// loaded stays false when the object could not be made or the DER could not be read, so it must be
// tested before x is used. A copy would release the same reference twice.
struct ZandrelX509Ref {
    explicit ZandrelX509Ref(PCCERT_CONTEXT c) : x(ZandrelX509::create())
    {
        LogNull quiet;
        DataBuffer der;
        der.append(c->pbCertEncoded, c->cbCertEncoded);
        if (x)
            x->addRef();
        loaded = x && x->loadX509Der(der, quiet);
    }
    ~ZandrelX509Ref()
    {
        if (x)
            x->release();
    }
    ZandrelX509 *x;
    bool loaded = false;
};

// A certificate the issuer made for signing OCSP answers, valid now.
bool delegatedResponder(PCCERT_CONTEXT responder, PCCERT_CONTEXT issuer)
{
    const int64_t now = fileTimeTicks(fileTimeNow());
    if (now < fileTimeTicks(responder->pCertInfo->NotBefore) || now > fileTimeTicks(responder->pCertInfo->NotAfter))
        return false;
    const CERT_EXTENSION *e =
        CertFindExtension("2.5.29.37", responder->pCertInfo->cExtension, responder->pCertInfo->rgExtension);
    if (!e)
        return false;
    // usage points into what eku decoded, so eku has to live as long as usage is read.
    const DecodedExtension eku(*e);
    const CERT_ENHKEY_USAGE *usage = eku.as<CERT_ENHKEY_USAGE>();
    const bool forOcsp = usage && std::any_of(usage->rgpszUsageIdentifier,
                                              usage->rgpszUsageIdentifier + usage->cUsageIdentifier,
                                              [](LPSTR oid) { return std::strcmp(oid, "1.3.6.1.5.5.7.3.9") == 0; });
    LogNull quiet;
    ZandrelX509Ref r(responder), i(issuer);
    // The issuer itself must have signed the responder's certificate; one further down a chain
    // does not count.
    return forOcsp && r.loaded && i.loaded && r.x->signatureMadeBy(*i.x, quiet);
}

// Tries the issuer's own key first, then each certificate in the answer that delegatedResponder
// accepts. With no certificates enclosed, only the issuer is left. The vector owns its contexts,
// which is why the issuer's is duplicated: the last loop frees every entry alike.
bool signedByResponder(const CertDerParts &parts, const std::string &sigOid, DerCursor certs, PCCERT_CONTEXT issuer)
{
    LogNull quiet;
    std::vector<PCCERT_CONTEXT> signers{CertDuplicateCertificateContext(issuer)};
    while (certs.n > 0) {
        DerSlice whole;
        Tlv t;
        if (!certs.take(whole, t))
            break;
        if (PCCERT_CONTEXT c = CertCreateCertificateContext(X509_ASN_ENCODING, whole.p, whole.n)) {
            if (delegatedResponder(c, issuer))
                signers.push_back(c);
            else
                CertFreeCertificateContext(c);
        }
    }
    bool ok = false;
    for (PCCERT_CONTEXT s : signers) {
        ZandrelX509Ref key(s);
        // Once ok is true the remaining keys are not tried, but the loop runs on because each
        // context still has to be freed.
        ok = ok || (key.loaded && key.x->verifySignedParts(parts, sigOid.c_str(), quiet));
        CertFreeCertificateContext(s);
    }
    return ok;
}

// The status of the certificate in one SingleResponse about it; None when the
// entry is about another certificate, unknown or stale.
OcspVerdict singleStatus(DerCursor single, const CertId &id, bool nonceEchoed, DWORD &reason)
{
    DerSlice certId;
    Tlv t;
    if (!single.enter(0, 16) || !single.take(certId, t) || !sameCertId(DerCursor{certId.p, certId.n}, id) ||
        !single.peek(t) || t.tagClass != 2)
        return OcspVerdict::None;
    OcspVerdict verdict = OcspVerdict::None;
    // The status is told by its context tag: 0 is good, 1 is revoked, and anything else, such as 2
    // for unknown, ends as None.
    if (t.tag == 0 && single.skip()) {
        verdict = OcspVerdict::Good;
    } else if (t.tag == 1) {
        // info looks inside the revocation details while single steps over them whole, which
        // leaves single at thisUpdate however much detail there was.
        DerCursor info = single;
        FILETIME when{};
        if (!info.enter(2, 1) || !readTime(info, when) || !single.skip())
            return OcspVerdict::None;
        DerSlice code;
        // The reason is optional, and a missing or oddly sized one counts as 0, unspecified. It is
        // set before the dates are checked, so reason means something only when the verdict is
        // Revoked.
        reason = info.enter(2, 0) && info.takeContent(0, 10, code) && code.n == 1 ? code.p[0] : 0;
        verdict = OcspVerdict::Revoked;
    } else {
        return OcspVerdict::None;
    }
    FILETIME thisUpdate{}, nextUpdate{};
    const int64_t now = fileTimeTicks(fileTimeNow());
    if (!readTime(single, thisUpdate) || fileTimeTicks(thisUpdate) > now + kClockSkew)
        return OcspVerdict::None;
    DerCursor next = single;
    // A nextUpdate that cannot be read counts as absent. With one of 12:00 the answer holds until
    // 12:05; with none it holds only if the nonce came back.
    const bool hasNext = next.enter(2, 0) && readTime(next, nextUpdate);
    // Without our nonce only a stated validity keeps an old answer from passing as new.
    if (hasNext ? now > fileTimeTicks(nextUpdate) + kClockSkew : !nonceEchoed)
        return OcspVerdict::None;
    return verdict;
}

// False only when a nonce came back and differs from ours. A missing or unreadable one passes with
// echoed false, and singleStatus then insists on a nextUpdate.
bool nonceMatches(DerCursor exts, const std::string &nonce, bool &echoed)
{
    echoed = false;
    std::vector<std::string> oids;
    std::vector<CERT_EXTENSION> list;
    if (!exts.enter(2, 1) || !exts.enter(0, 16) || !readExtensionList(exts, oids, list))
        return true;
    const CERT_EXTENSION *e = CertFindExtension("1.3.6.1.5.5.7.48.1.2", DWORD(list.size()), list.data());
    if (!e)
        return true;
    echoed = true;
    // The extension's own octet string is already off, so one wrapping is left to compare against.
    return bytes(e->Value.pbData, e->Value.cbData) == tlv(0x04, nonce);
}

} // namespace

OcspVerdict ocspAnswerStatus(const std::string &answer, PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer,
                             const std::string &nonce, DWORD &reason)
{
    DerCursor top{reinterpret_cast<const unsigned char *>(answer.data()), uint32_t(answer.size())};
    DerSlice status, type, basicDer, bits;
    Tlv t;
    // The length test has to come first: the cursor above holds the size cut to 32 bits, and
    // nothing may be read through it if that lost anything. A status other than 0 means the
    // responder refused and sent no answer to parse.
    if (answer.size() > UINT32_MAX || !top.enter(0, 16) || !top.takeContent(0, 10, status) || status.n != 1 ||
        status.p[0] != 0 || !top.enter(2, 0) || !top.enter(0, 16) || !top.takeContent(0, 6, type) ||
        bytes(type) != bytes(kBasicOid, sizeof kBasicOid) || !top.takeContent(0, 4, basicDer))
        return OcspVerdict::None;
    DerCursor basic{basicDer.p, basicDer.n};
    CertDerParts parts;
    std::string sigOid;
    DerSlice oid;
    // The signed part is taken with its header, since the signature covers the complete encoding.
    if (!basic.enter(0, 16) || !basic.take(parts.tbs, t) || t.tag != 16 || !basic.take(parts.outerAlgId, t) ||
        t.tag != 16 || !basic.take(bits, t) || t.tag != 3 || t.dataLen < 1)
        return OcspVerdict::None;
    // A bit string opens with a byte counting its unused bits. For a 2048-bit RSA signature
    // dataLen is 257: that byte, then 256 of signature. The dataLen test above makes sure the byte
    // exists.
    parts.signatureUnusedBits = bits.p[t.headerLen];
    parts.signature = {bits.p + t.headerLen + 1, t.dataLen - 1};
    DerCursor alg{parts.outerAlgId.p, parts.outerAlgId.n}, certs{nullptr, 0};
    if (!alg.enter(0, 16) || !alg.takeContent(0, 6, oid) || !oidText(oid, sigOid))
        return OcspVerdict::None;
    // The enclosed certificates are optional; without them certs stays empty and only the issuer's
    // key can verify.
    if (basic.at(2, 0)) {
        certs = basic;
        if (!certs.enter(2, 0) || !certs.enter(0, 16))
            return OcspVerdict::None;
    }
    // The response data's shape and nonce first; what it says counts only once its signature holds.
    DerCursor data{parts.tbs.p, parts.tbs.n};
    FILETIME producedAt{};
    // Steps over the optional version and the responder's identity to reach the production time,
    // which is read for its form alone.
    if (!data.enter(0, 16) || (data.at(2, 0) && !data.skip()) || !data.skip() || !readTime(data, producedAt))
        return OcspVerdict::None;
    // responses enters the list while data skips it to reach the extensions that follow.
    DerCursor responses = data;
    bool echoed = false;
    if (!responses.enter(0, 16) || !data.skip() || !nonceMatches(data, nonce, echoed) ||
        !signedByResponder(parts, sigOid, certs, issuer))
        return OcspVerdict::None;
    const CertId id = certIdOf(cert, issuer);
    // Entries about other certificates give None and are passed over; the first real verdict wins.
    while (responses.n > 0) {
        DerSlice whole;
        if (!responses.take(whole, t))
            break;
        const OcspVerdict v = singleStatus(DerCursor{whole.p, whole.n}, id, echoed, reason);
        if (v != OcspVerdict::None)
            return v;
    }
    return OcspVerdict::None;
}

// asked reports whether the certificate names a responder at all. It stays true when none of them
// gives a usable answer, so the caller can tell silence from having nobody to ask.
OcspVerdict askOcspResponders(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, DWORD &reason, bool &asked)
{
    const std::vector<std::string> urls = responderUrls(cert);
    asked = !urls.empty();
    if (urls.empty())
        return OcspVerdict::None;
    const CertId id = certIdOf(cert, issuer);
    unsigned char nonce[16];
    if (!ZandrelRand::genRandomRaw(sizeof nonce, nonce))
        return OcspVerdict::None;
    const std::string request = requestFor(id, bytes(nonce, sizeof nonce));
    for (const std::string &url : urls) {
        std::string answer;
        // A failed post, like an answer without a verdict, moves on to the next address; the
        // request and its nonce stay the same for all.
        if (!postOcsp(url, kTimeoutMs, request, answer))
            continue;
        const OcspVerdict v = ocspAnswerStatus(answer, cert, issuer, bytes(nonce, sizeof nonce), reason);
        if (v != OcspVerdict::None)
            return v;
    }
    return OcspVerdict::None;
}

} // namespace capi
