/*
 * Gives locked access to one parsed certificate and to the private key that may accompany it.
 * Nearly every call takes the object's lock, asks model() for the loaded X.509 data and passes the
 * request on, answering false, null or 0 when nothing is loaded. Methods call one another with the
 * lock held, so it has to allow re-entry by the same thread. Questions about extensions are
 * answered by searching their XML form, while the PEM and file output start from the stored DER.
 * The private key is kept apart from the X.509 data and can be set or read without it.
 */
#include "pki/x509/Certificate.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/ZandrelSysTime.h"
#include "pki/capi/MsCertificate.h"
#include "pki/x509/ZandrelX509.h"
#include "text/coding/ContentCoding.h"
#include "xml/ClsXml.h"

namespace {

struct PartName {
    const char *name, *oid;
};

// S and ST are two spellings of stateOrProvinceName and share an OID. Names match exactly, so
// lower-case cn is not found.
constexpr PartName kPartNames[] = {{"CN", "2.5.4.3"},  {"C", "2.5.4.6"},   {"L", "2.5.4.7"},
                                   {"O", "2.5.4.10"},  {"OU", "2.5.4.11"}, {"S", "2.5.4.8"},
                                   {"ST", "2.5.4.8"},  {"E", "1.2.840.113549.1.9.1"}};

const char *partOid(const char *name)
{
    for (const PartName &p : kPartNames)
        if (std::strcmp(p.name, name) == 0)
            return p.oid;
    return nullptr;
}

void removeWhitespace(StringBuffer &sb)
{
    StringBuffer out;
    for (const char *p = sb.getString(); *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            out.appendChar(*p);
    sb.setString(out.getString());
}

// Appends, so the caller clears the target first. The cast is needed because getUtf8() is not
// const.
void copyOut(const XString &from, StringBuffer &out) { out.append(const_cast<XString &>(from).getUtf8()); }

} // namespace

Certificate::Certificate() = default;

Certificate::~Certificate()
{
    // With the tag cleared, model() returns null and setPrivateKeyDer() refuses a key.
    m_tag = 0;
    delete m_msCert;
    delete m_cspKeyInfo;
}

// The one gate to the X.509 data: null when the tag is wrong, when there is no model or when it is
// not loaded. Call it with the lock held; the pointer is borrowed from m_x509 and must not be
// deleted.
ZandrelX509 *Certificate::model()
{
    if (m_tag != kValidTag)
        return nullptr;
    ZandrelX509 *x = m_x509.getX509();
    return x && x->isLoaded() ? x : nullptr;
}

// The lock ends on return and does not cover later use of the pointer, so the caller must keep
// this object alive and loaded meanwhile.
ZandrelX509 *Certificate::getX509()
{
    CritSecExitor lock(*this);
    return model();
}

bool Certificate::isSelfIssued(LogBase &log)
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    return x && x->isSelfIssued(log);
}

// Serves the four DN getters: subject picks the subject or the issuer, and withNames is false for
// the variants that return values.
bool Certificate::dnText(bool subject, bool withNames, XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->getDN(subject, withNames, out, log);
}

bool Certificate::getSubjectDN(XString &out, LogBase &log) { return dnText(true, true, out, log); }

bool Certificate::getIssuerDN(XString &out, LogBase &log) { return dnText(false, true, out, log); }

bool Certificate::getSubjectDnValues(XString &out, LogBase &log) { return dnText(true, false, out, log); }

bool Certificate::getIssuerDnValues(XString &out, LogBase &log) { return dnText(false, false, out, log); }

Asn1 *Certificate::getSubjectDnAsn(LogBase &log)
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    return x ? x->getDnAsn(true, log) : nullptr;
}

Asn1 *Certificate::getIssuerDnAsn(LogBase &log)
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    return x ? x->getDnAsn(false, log) : nullptr;
}

bool Certificate::namePart(bool subject, const char *name, XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    // Cleared before the checks, so a rejected name or an empty certificate does not leave an
    // earlier result in the output.
    out.clear();
    ZandrelX509 *x = model();
    if (!x || !name)
        return false;
    // The short name becomes an OID for the lookup: ST gives 2.5.4.8. A name outside the table is
    // logged and refused.
    const char *oid = partOid(name);
    if (!oid) {
        log.logError(subject ? "Unrecognized certificate subect part" : "Unrecognized certificate issuer part");
        log.logData("part", name);
        return false;
    }
    return subject ? x->getSubjectPart(oid, out, log) : x->getIssuerPart(oid, out, log);
}

bool Certificate::getSubjectPart(const char *name, XString &out, LogBase &log) { return namePart(true, name, out, log); }

bool Certificate::getIssuerPart(const char *name, XString &out, LogBase &log) { return namePart(false, name, out, log); }

bool Certificate::getIssuerSerialNumberPart(XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->getIssuerSerialNumberAttr(out, log);
}

bool Certificate::getSerialNumber(XString &out, LogBase &)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->getSerialNumber(out);
}

// The model gives the version as text, which is turned into a number here; 0 means that no version
// could be read.
int Certificate::getCertVersion(LogBase &)
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    XString v;
    if (!x || !x->getVersion(v))
        return 0;
    return StringBuffer(v.getUtf8()).intValue();
}

bool Certificate::getEmailAddress(XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    // An empty address counts as not found, whereas getRfc822Name passes the model's answer on
    // unchanged.
    return x && x->getEmailAddress(out, log) && !out.isEmpty();
}

bool Certificate::getRfc822Name(XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->getRfc822Name(out, log);
}

// The result is not DER for each key type: x509_getPublicKey gives the SubjectPublicKeyInfo for
// DSA and EC but the bare 32 key bytes for Ed25519.
bool Certificate::getPublicKeyDer(DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clearData();
    ZandrelX509 *x = model();
    return x && x->x509_getPublicKey(out, log);
}

bool Certificate::getKeyModulus(StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->x509GetKeyModulus(out, log);
}

// Shared by both OID getters: key selects the public key's algorithm, otherwise the signature's.
// The model fills an XString, so the text is copied over.
bool Certificate::algOid(bool key, StringBuffer &out)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    XString oid;
    if (!x || !(key ? x->getPublicKeyAlgOid(oid) : x->getSignatureAlgOid(oid)))
        return false;
    copyOut(oid, out);
    return true;
}

bool Certificate::getPublicKeyAlgOid(StringBuffer &out, LogBase &) { return algOid(true, out); }

bool Certificate::getSignatureAlgOid(StringBuffer &out, LogBase &) { return algOid(false, out); }

bool Certificate::getSpkiFingerprint(XString &hashName, XString &encoding, XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->getSpkiFingerprint(StringBuffer(hashName.getUtf8()), StringBuffer(encoding.getUtf8()), out, log);
}

bool Certificate::getSubjectKeyId(StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->getSubjectKeyIdentifier(out, log);
}

// Delivers the identifier as bytes and, if outText is given, also as the base64 text it was
// decoded from. The text is stored before decoding, so it can be filled even when the result is
// false.
bool Certificate::getAuthorityKeyId(DataBuffer &out, XString *outText, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clearData();
    if (outText)
        outText->clear();
    ZandrelX509 *x = model();
    StringBuffer b64;
    if (!x || !x->getAuthorityKeyIdentifier(b64, log))
        return false;
    if (outText)
        outText->appendUtf8(b64.getString());
    return out.appendEncoded(b64.getString(), "base64") && out.getSize() > 0;
}

bool Certificate::getSha1Thumbprint(DataBuffer &out)
{
    CritSecExitor lock(*this);
    out.clearData();
    ZandrelX509 *x = model();
    if (!x)
        return false;
    x->getSha1Thumbprint(out);
    return true;
}

void Certificate::getSha1ThumbprintHex(XString &out, LogBase &)
{
    CritSecExitor lock(*this);
    out.clear();
    if (ZandrelX509 *x = model())
        x->getSha1ThumbprintHex(out);
}

bool Certificate::verifySignature(Certificate *issuer, LogBase &log)
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    if (!x)
        return false;
    // No issuer passes null on, this same object reuses the model already at hand, and another
    // certificate is asked for its own. That one's lock is released again when getX509() returns,
    // so the caller must keep the issuer loaded until this call ends.
    ZandrelX509 *issuerModel = issuer && issuer != this ? issuer->getX509() : (issuer ? x : nullptr);
    // An issuer object with nothing loaded must fail here; otherwise it would look like a call
    // made without an issuer.
    if (issuer && !issuerModel)
        return false;
    return x->verifyCertSignature(issuerModel, log);
}

bool Certificate::isTrustedRootCert(const DataBuffer &rootDer, LogBase &log)
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    return x && x->isTrustedRootCert(rootDer, log);
}

// Without a loaded certificate the output time is left as it was, and no error is returned.
void Certificate::getValidFrom(ZandrelSysTime &out, LogBase &log)
{
    CritSecExitor lock(*this);
    if (ZandrelX509 *x = model())
        x->getValidFrom(out, log);
}

void Certificate::getValidTo(ZandrelSysTime &out, LogBase &log)
{
    CritSecExitor lock(*this);
    if (ZandrelX509 *x = model())
        x->getValidTo(out, log);
}

// False is also the answer when no certificate is loaded, so it does not prove that there is a
// current one.
bool Certificate::isExpired(LogBase &log)
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    return x && x->isOutsideValidityPeriod(log);
}

bool Certificate::getExtensionXml(const char *oid, StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->getExtensionXml(oid, out, log);
}

// Fetches the extended key usage XML and strips its whitespace, so that an OID directly adjoins
// its tags and a plain substring search can find it.
bool Certificate::ekuText(StringBuffer &out, LogBase &log)
{
    if (!getExtensionXml("2.5.29.37", out, log))
        return false;
    removeWhitespace(out);
    return true;
}

bool Certificate::hasExtendedKeyUsage(const char *oid, LogBase &log)
{
    CritSecExitor lock(*this);
    StringBuffer eku;
    if (!ekuText(eku, log))
        return false;
    // The tags are part of the search text to force a whole match: without them 1.3.6.1.5.5.7.3.1
    // would also be found inside 1.3.6.1.5.5.7.3.17.
    StringBuffer element("<oid>");
    element.append(oid);
    element.append("</oid>");
    return std::strstr(eku.getString(), element.getString()) != nullptr;
}

// RFC 5280 4.2.1.12: e-mail protection, or any purpose; a subject address alone does not count.
bool Certificate::forSecureEmail(LogBase &log)
{
    CritSecExitor lock(*this);
    StringBuffer eku;
    if (!ekuText(eku, log))
        return false;
    return std::strstr(eku.getString(), "<oid>1.3.6.1.5.5.7.3.4</oid>") ||
           std::strstr(eku.getString(), "<oid>2.5.29.37.0</oid>");
}

// Returns the first octet of the keyUsage bits, whose top bit is digitalSignature. Content A0
// gives 160, that is digitalSignature (0x80) plus keyEncipherment (0x20). The decipherOnly bit
// lies in the second octet and is not included. A missing extension or an unexpected form gives 0.
int32_t Certificate::getIntendedKeyUsage(LogBase &log)
{
    CritSecExitor lock(*this);
    StringBuffer ku;
    if (!getExtensionXml("2.5.29.15", ku, log) || !ku.beginsWith("<bits"))
        return 0;
    // The opening tag may carry attributes, so the content is located by its closing bracket.
    const char *gt = std::strchr(ku.getString(), '>');
    if (!gt)
        return 0;
    const char *p = gt + 1;
    while (*p == ' ' || *p == '\t')
        ++p;
    char digits[3] = {0, 0, 0};
    // strchr also finds the terminating zero, hence the extra test of p[i]; it stops the loop at
    // the end of the text before the next character is read.
    for (int i = 0; i < 2 && std::strchr("0123456789abcdefABCDEF", p[i]) && p[i]; ++i)
        digits[i] = p[i];
    const int32_t value = int32_t(StringBuffer::parseHexPrefix(digits));
    StringBuffer shown("0x");
    shown.appendHex(uint32_t(value), true, 0);
    log.logData("intendedKeyUsage", shown.getString());
    return value;
}

bool Certificate::getOcspUrl(StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    StringBuffer aia;
    if (!getExtensionXml("1.3.6.1.5.5.7.1.1", aia, log)) {
        log.logInfo("No AuthorityAccessInfo extension.");
        return false;
    }
    ClsXml *doc = ClsXml::create();
    if (!doc)
        return false;
    LogNull quiet;
    XString location;
    // The path finds the access description whose OID is id-ad-ocsp, goes up to its parent and
    // takes the context-specific element beside it, the location.
    bool found = doc->loadXml(aia, true, quiet) && doc->zandrelPath("/C/oid,1.3.6.1.5.5.7.48.1|..|contextSpecific|*",
                                                                     location, quiet);
    // Released before the result is examined, so the failure path below cannot leak the document.
    ClsBase::releaseIfValid(doc);
    if (!found) {
        log.logError("No OCSP OID.");
        log.logData("AuthorityAccessInfo", aia.getString());
        return false;
    }
    DataBuffer url;
    // The XML holds the location's bytes as base64; decoded, they are the URL text itself.
    url.appendEncoded(location.getUtf8(), "base64");
    out.appendN(url.getData(), url.getSize());
    return url.getSize() > 0;
}

bool Certificate::getDer(DataBuffer &out)
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    // The size is checked first, so on failure the caller's buffer is untouched.
    if (!x || x->getDerSize() == 0)
        return false;
    x->getDer(out);
    return true;
}

uint32_t Certificate::getDerSize()
{
    CritSecExitor lock(*this);
    ZandrelX509 *x = model();
    return x ? x->getDerSize() : 0;
}

bool Certificate::getEncoded(StringBuffer &out, LogBase &)
{
    CritSecExitor lock(*this);
    DataBuffer der;
    if (!getDer(der))
        return false;
    ContentCoding coding;
    coding.setMaxLineLen(64);
    return coding.encodeBase64ToSb(der.getData(), der.getSize(), out);
}

// Appends instead of replacing, so repeated calls with one buffer build a bundle of certificates.
bool Certificate::getPem(StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    StringBuffer b64;
    if (!getEncoded(b64, log))
        return false;
    // A BEGIN marker must start its own line, so text already in the buffer is ended with a line
    // break first.
    if (out.getSize() && !out.endsWith("\r\n"))
        out.append("\r\n");
    out.append("-----BEGIN CERTIFICATE-----\r\n");
    out.append(b64.getString());
    // Puts the END marker on a new line whether or not the encoder ended its last line.
    if (!out.endsWith("\r\n"))
        out.append("\r\n");
    out.append("-----END CERTIFICATE-----\r\n");
    return true;
}

bool Certificate::getXml(XString &out)
{
    CritSecExitor lock(*this);
    out.clear();
    ZandrelX509 *x = model();
    return x && x->getXml(out);
}

bool Certificate::saveDerToFile(XString &path, LogBase &log)
{
    CritSecExitor lock(*this);
    DataBuffer der;
    if (!getDer(der)) {
        log.logError("Empty certificate.");
        return false;
    }
    return der.saveToFile(path.getUtf8(), &log);
}

bool Certificate::setPrivateKeyDer(DataBuffer &der, LogBase &log)
{
    der.setSecure(true);
    CritSecExitor lock(*this);
    // The old key goes before the new one is examined, so a failed call leaves no key instead of
    // the previous one.
    m_privateKey.clearPublicKey();
    if (der.getSize() == 0 || m_tag != kValidTag)
        return false;
    // loadAnyDer may also accept a public key; that is not enough here, so it is cleared again
    // below.
    if (m_privateKey.loadAnyDer(der, log) && m_privateKey.isPrivateKey())
        return true;
    m_privateKey.clearPublicKey();
    return false;
}

bool Certificate::getPrivateKeyDer(DataBuffer &out, LogBase &log)
{
    // Marked secure and wiped before the key is written, so the buffer already has that setting
    // when the secret arrives.
    out.setSecure(true);
    out.secureClear();
    CritSecExitor lock(*this);
    return !m_privateKey.isEmpty() && m_privateKey.toPrivKeyDer(true, out, log) && !out.isEmpty();
}

bool Certificate::hasPrivateKey(bool mayAskCryptoApi, LogBase &log)
{
    {
        // The inner block ends this lock before hasPrivateKeyMs() is called, so the lock taken
        // here is not held during that query. A key in memory answers at once, without it.
        CritSecExitor lock(*this);
        if (!m_privateKey.isEmpty())
            return true;
    }
    return mayAskCryptoApi && hasPrivateKeyMs(log);
}
