// Reading one SignerInfo from the XML form of ASN.1.
#include "pki/pkcs7/SignerInfo.h"

#include <new>
#include <vector>

#include "core/log/LogBase.h"
#include "pki/pkcs7/IssuerAndSerialNumber.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7Xml.h"

namespace {

// A BMPString's content (UTF-16 big-endian) as text.
void appendBmpText(const DataBuffer &bytes, XString &out)
{
    // Halving drops an odd last byte, so five bytes give two units. The bytes 00 41 become 0x0041,
    // the letter A.
    std::vector<char16_t> units(bytes.getSize() / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t((bytes.byteAt(uint32_t(2 * i)) << 8) | bytes.byteAt(uint32_t(2 * i + 1)));
    XString text;
    text.setFromUtf16N(units.data(), uint32_t(units.size()));
    out.appendUtf8(text.getUtf8());
}

} // namespace

SignerInfo *SignerInfo::createNew() { return new (std::nothrow) SignerInfo(); }

void SignerInfo::loadIssuerCn(ClsXml &xml, LogBase &log)
{
    for (const char *path : {"sequence|sequence|/C/oid,2.5.4.3|..|printable|*", "sequence|sequence|/C/oid,2.5.4.3|..|utf8|*",
                             "sequence|sequence|/C/oid,2.5.4.3|..|ia5|*"}) {
        if (pkcs7xml::textAt(xml, path, m_issuerCN))
            return;
    }
    XString bmpBase64;
    // This form has its content as base64, so it is decoded to bytes before those are read as
    // UTF-16.
    if (pkcs7xml::textAt(xml, "sequence|sequence|/C/oid,2.5.4.3|..|universal|*", bmpBase64)) {
        DataBuffer bytes;
        bytes.appendEncoded(bmpBase64.getUtf8(), "base64");
        appendBmpText(bytes, m_issuerCN);
        log.logDataXString("bmpStr2", m_issuerCN);
        return;
    }
    log.logError("Warning: The IssuerCN is not present in the SignerInfo.");
    // A missing common name does not fail the load; the full issuer name is read as a substitute.
    // On the other paths m_issuerDN is left alone, and a caller who wants it must call
    // loadIssuerDn.
    loadIssuerDn(xml, log);
}

bool SignerInfo::loadIssuerDn(ClsXml &xml, LogBase &log)
{
    pkcs7xml::Handle issuerAndSerial(xml.getChild(1));
    // False means that the issuer and serial element is missing. If only the name inside it is
    // missing, the result is still true and m_issuerDN is empty.
    if (!issuerAndSerial)
        return false;
    m_issuerDN.clear();
    pkcs7xml::Handle name(issuerAndSerial->getChild(0));
    if (name) {
        StringBuffer dn;
        IssuerAndSerialNumber::appendNameValues(*name, dn, log);
        m_issuerDN.setFromUtf8(dn.getString());
    }
    log.logDataXString("issuerDN", m_issuerDN);
    return true;
}

void SignerInfo::loadPssParams(ClsXml &xml, LogBase &log)
{
    XString saltText;
    // The context-tagged children are taken by position: first the hash, then the mask generation
    // function with its own hash one level deeper, then the salt length.
    pkcs7xml::textAt(xml, "sequence[2]|sequence|contextSpecific|sequence|oid|*", m_pssHashAlg);
    pkcs7xml::textAt(xml, "sequence[2]|sequence|contextSpecific[1]|sequence|oid|*", m_maskGenAlg);
    pkcs7xml::textAt(xml, "sequence[2]|sequence|contextSpecific[1]|sequence|sequence|oid|*", m_maskGenHashAlg);
    pkcs7xml::textAt(xml, "sequence[2]|sequence|contextSpecific[2]|int|*", saltText);
    log.logDataXString("m_pssHashAlg", m_pssHashAlg);
    log.logDataXString("m_maskGenAlg", m_maskGenAlg);
    log.logDataXString("m_maskGenHashAlg", m_maskGenHashAlg);
    log.logDataXString("xSaltLen", saltText);
    // The INTEGER's content is hex text, so "14" means a salt of 20 bytes. Keeping four digits
    // limits the value to ffff, 65535, which fits the signed field.
    StringBuffer digits(saltText.getUtf8());
    digits.shortenTo(4);
    m_pssSaltLen = int32_t(StringBuffer::parseHexPrefix(digits.getString()));
    log.logDataLong("m_pssSaltLen", m_pssSaltLen);
}

bool SignerInfo::signerInfoLoadXml(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log)
{
    LogContextExitor ctx(log, "signerInfoLoadXml");
    const bool verbose = log.m_verboseLogging;
    // This path goes inside the first SEQUENCE, the issuer and serial, so it does not pick up the
    // version number that stands directly under the SignerInfo.
    if (!pkcs7xml::textAt(xml, "sequence|int|*", m_serialNumber)) {
        log.logError("Failed to get signing certificate's serial number from SignerInfo.");
        return false;
    }
    if (verbose)
        log.logDataXString("serialNumber2", m_serialNumber);
    loadIssuerCn(xml, log);
    if (verbose)
        log.logDataXString("issuerCN", m_issuerCN);
    // The index counts SEQUENCE children only: 0 is the issuer and serial, 1 the digest algorithm
    // and 2 the signature algorithm.
    if (!pkcs7xml::textAt(xml, "sequence[1]|oid|*", m_digestAlgOid)) {
        log.logError("Failed to get digest algorithm identifier in SignerInfo");
        return false;
    }
    if (verbose)
        log.logDataXString("digestAlgorithmOid", m_digestAlgOid);
    if (pkcs7xml::textAt(xml, "/A/contextSpecific,tag,0|/C/oid,1.2.840.113549.1.9.3|..|set|oid|*", m_contentType))
        log.logDataXString("contentType", m_contentType);

    m_messageDigest.clearData();
    // Moving along a path changes the object it is called on, so a separate handle is moved and
    // xml stays at the SignerInfo for the queries that follow.
    pkcs7xml::Handle digest(xml.GetSelf());
    if (digest && pkcs7xml::moveAlong(*digest, "/A/contextSpecific,tag,0|/C/oid,1.2.840.113549.1.9.4|..|set|octets|$")) {
        Pkcs7::getOctetsFromXml(*digest, outsideList, false, m_messageDigest, log);
        log.logDataHex("messageDigestHex", m_messageDigest);
    } else {
        // Signed attributes are optional in a SignerInfo, so a missing digest is logged and left
        // empty while the load goes on.
        log.logError("No SignerInfo message digest found.");
    }
    if (pkcs7xml::textAt(xml, "/A/contextSpecific,tag,0|/C/oid,1.2.840.113549.1.9.5|..|set|utctime|*", m_signingTime))
        log.logDataXString("signingTime", m_signingTime);

    if (!pkcs7xml::textAt(xml, "sequence[2]|oid|*", m_signerAlgOid)) {
        log.logError("Failed to get digest encryption algorithm identifier in SignerInfo");
        return false;
    }
    if (verbose)
        log.logDataXString("signerAlgorithmOid", m_signerAlgOid);
    // This OID is RSASSA-PSS, whose hash, mask and salt are carried as parameters. For other
    // algorithms the PSS fields keep their values, with a default salt length of 20.
    if (m_signerAlgOid.equalsUtf8("1.2.840.113549.1.1.10"))
        loadPssParams(xml, log);

    pkcs7xml::Handle sig(xml.GetSelf());
    if (!sig || !pkcs7xml::moveAlong(*sig, "octets|$")) {
        log.logError("Failed to get encrypted digest bytes in SignerInfo");
        return false;
    }
    Pkcs7::getOctetsFromXml(*sig, outsideList, false, m_encryptedDigest, log);
    if (verbose)
        log.logDataUint32("signerDigestSize", m_encryptedDigest.getSize());
    return true;
}
