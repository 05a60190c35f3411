/*
 * Builds the SET of authenticated attributes for a new signature as an ASN.1 tree. The main
 * builder makes each attribute from the content digest, the certificate and the CAdES settings,
 * leaves null those that do not apply, and passes the list on to be encoded, sorted and attached.
 * Nodes are raw pointers that pass to their parent once attached, so an early return must release
 * whatever has no parent yet.
 */
#include "pki/pkcs7/SignedAttributes.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/hash/Sha1.h"
#include "pki/asn1/Asn1.h"
#include "pki/keys/KeyAsn.h"
#include "pki/pkcs7/Cades.h"
#include "pki/x509/Certificate.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using keyasn::newSequenceOf;

namespace {

// Attribute ::= SEQUENCE { type, SET { value } }
Asn1 *attribute(const char *oid, Asn1 *value)
{
    return newSequenceOf({Asn1::newOid(oid), Asn1::withChildren(Asn1::newSet(), {value})});
}

Asn1 *algorithm(const char *oid) { return newSequenceOf({Asn1::newOid(oid)}); }

Asn1 *capability(const char *oid, int rc2Bits)
{
    // Zero means the capability has no parameter; otherwise the number follows the OID as an
    // INTEGER, as in the RC2 entries for 128, 64 and 40 bits.
    return rc2Bits ? newSequenceOf({Asn1::newOid(oid), Asn1::newIntegerFromInt(rc2Bits)}) : algorithm(oid);
}

Asn1 *smimeCapabilities()
{
    // S/MIME capabilities stand in order of preference, so AES-128 comes first, then triple DES,
    // and 40-bit RC2 last.
    return newSequenceOf({capability("2.16.840.1.101.3.4.1.2", 0), capability("1.2.840.113549.3.7", 0),
                          capability("1.2.840.113549.3.2", 128), capability("1.2.840.113549.3.2", 64),
                          capability("1.3.14.3.2.7", 0), capability("1.2.840.113549.3.2", 40)});
}

// The hash OID that a policy hash of this many bytes was made with.
const char *policyHashOid(uint32_t n)
{
    // The length alone decides: 32 bytes means SHA-256, 48 SHA-384, 64 SHA-512 and 16 MD5. Other
    // lengths, an empty hash included, are labelled SHA-1.
    switch (n) {
    case 32: return "2.16.840.1.101.3.4.2.1";
    case 48: return "2.16.840.1.101.3.4.2.2";
    case 64: return "2.16.840.1.101.3.4.2.3";
    case 16: return "1.2.840.113549.2.5";
    default: return "1.3.14.3.2.26";
    }
}

// SignaturePolicyId (RFC 5126 5.8.1) with the SPuri qualifier; null when the id is not an OID.
Asn1 *signaturePolicyId(_clsCades &cades, LogBase &log)
{
    // Tested before other nodes are made, so returning null here leaves nothing to release.
    Asn1 *policyOid = Asn1::newOid(cades.policyId.getUtf8());
    if (!policyOid) {
        log.logError("The signature policy identifier is not an OID.");
        log.logDataXString("policyId", cades.policyId);
        return nullptr;
    }
    DataBuffer hash;
    hash.appendEncoded(cades.policyHash.getUtf8(), "base64");
    StringBuffer uri;
    // The qualifier below is written with tag 22, IA5String, so the URI is converted to that
    // character set first.
    Asn1::toIa5Text(cades.policyUri.getUtf8(), uri);
    Asn1 *hashAndValue =
        newSequenceOf({algorithm(policyHashOid(hash.getSize())), Asn1::newOctetString(hash.getData(), hash.getSize())});
    Asn1 *qualifiers = newSequenceOf(
        {newSequenceOf({Asn1::newOid("1.2.840.113549.1.9.16.5.1"), Asn1::newString(22, uri.getString())})});
    return newSequenceOf({policyOid, hashAndValue, qualifiers});
}

// SigningCertificate (RFC 2634 5.4, RFC 5035): the certificate's SHA-1 and
// its IssuerSerial, the issuer as GeneralNames { [4] directoryName }.
Asn1 *signingCertificate(Certificate &cert, LogBase &log)
{
    DataBuffer der, hash;
    cert.getDer(der);
    _zdSha1::sha1Data(der, hash);
    Asn1 *issuer = cert.getIssuerDnAsn(log);
    Asn1 *generalNames = newSequenceOf({Asn1::withChildren(Asn1::newContextConstructed(4), {issuer})});
    Asn1 *issuerSerial = newSequenceOf({generalNames, serialNumberAsn(cert, log)});
    Asn1 *essCertId = newSequenceOf({Asn1::newOctetString(hash.getData(), hash.getSize()), issuerSerial});
    // The inner SEQUENCE is the list of certificate identifiers, here with one entry; the outer
    // one is SigningCertificate itself, without its optional policies.
    return newSequenceOf({newSequenceOf({essCertId})});
}

// IssuerAndSerialNumber, or its fields under the given wrapper; null without an issuer.
Asn1 *issuerAndSerial(Certificate &cert, Asn1 *wrapper, LogBase &log)
{
    Asn1 *issuer = cert.getIssuerDnAsn(log);
    // This function takes over the wrapper, so it releases it on failure and the caller must not
    // use it again.
    if (!issuer) {
        if (wrapper)
            wrapper->release();
        return nullptr;
    }
    return Asn1::withChildren(wrapper ? wrapper : Asn1::newSequence(), {issuer, serialNumberAsn(cert, log)});
}

// DER: the members of a SET OF stand in the order of their encodings (X.690
// 11.6). Verifiers that re-encode the attributes before hashing them (GnuTLS
// does) hash that order, so the signed bytes must already be in it.
void appendInDerOrder(Asn1 &set, std::vector<Asn1 *> &attrs)
{
    std::vector<std::pair<std::string, Asn1 *>> encoded;
    LogNull quiet;
    // Null entries are attributes that do not apply and are skipped. One that fails to encode is
    // released and left out, and the rest of the set is still built.
    for (Asn1 *a : attrs) {
        DataBuffer der;
        if (a && a->encodeToDer(der, false, quiet))
            encoded.emplace_back(std::string(reinterpret_cast<const char *>(der.getData()), der.getSize()), a);
        else if (a)
            a->release();
    }
    // std::string compares its characters as unsigned bytes, which is the order DER asks for: 0x80
    // sorts after 0x7f.
    std::stable_sort(encoded.begin(), encoded.end(),
                     [](const auto &x, const auto &y) { return x.first < y.first; });
    for (auto &e : encoded)
        set.appendSubItem(e.second);
}

} // namespace

Asn1 *serialNumberAsn(Certificate &cert, LogBase &log)
{
    XString hex;
    DataBuffer bytes;
    // The serial arrives as hex text; a failed lookup, empty text or a failed decode all end in
    // null.
    if (!cert.getSerialNumber(hex, log) || hex.isEmpty() || !bytes.appendEncoded(hex.getUtf8(), "hex"))
        return nullptr;
    return Asn1::newIntegerFromBytes(bytes.getData(), bytes.getSize());
}

Asn1 *buildAuthenticatedAttributes(const DataBuffer &contentDigest, Certificate &cert, _clsCades &cades,
                                   LogBase &log)
{
    Asn1 *set = Asn1::newSet();
    if (!set)
        return nullptr;
    Asn1 *policy = nullptr, *signingCert = nullptr;
    if (cades.isCadesEnabled()) {
        log.logInfo("CAdES enabled -- adding SigningCertificate authenticated attribute...");
        signingCert = attribute("1.2.840.113549.1.9.16.2.12", signingCertificate(cert, log));
    }
    if (cades.isEpesEnabled()) {
        log.logInfo("CAdES-EPES enabled -- adding Signature Policy Identifier authenticated attribute...");
        Asn1 *id = signaturePolicyId(cades, log);
        // Neither the set nor the signing certificate attribute has a parent yet, so each is
        // released by itself.
        if (!id) {
            set->release();
            if (signingCert)
                signingCert->release();
            return nullptr;
        }
        policy = attribute("1.2.840.113549.1.9.16.2.15", id);
    }
    // The order here does not reach the output, because the list is sorted by encoding before it
    // is attached.
    std::vector<Asn1 *> attrs = {
        attribute("1.2.840.113549.1.9.3", Asn1::newOid("1.2.840.113549.1.7.1")),
        attribute("1.2.840.113549.1.9.5", Asn1::newUtcTimeNow()),
        attribute("1.2.840.113549.1.9.4", Asn1::newOctetString(contentDigest.getData(), contentDigest.getSize())),
        policy,
        signingCert,
        attribute("1.2.840.113549.1.9.15", smimeCapabilities())};
    // The same issuer and serial go in twice, first as a plain SEQUENCE and then with the fields
    // directly under context tag 0. Each attribute needs its own nodes, since each tree takes
    // ownership of what it holds. Without an issuer both are left out.
    Asn1 *ms = issuerAndSerial(cert, nullptr, log);
    attrs.push_back(ms ? attribute("1.3.6.1.4.1.311.16.4", ms) : nullptr);
    Asn1 *smime = issuerAndSerial(cert, Asn1::newContextConstructed(0), log);
    attrs.push_back(smime ? attribute("1.2.840.113549.1.9.16.2.11", smime) : nullptr);
    appendInDerOrder(*set, attrs);
    return set;
}
