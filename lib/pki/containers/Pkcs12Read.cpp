// Loading a PFX: the MAC check, the authenticated safe, each ContentInfo
// through the PKCS#7 reader, and the bags of each SafeContents, walked in the
// XML form of ASN.1.
#include "pki/containers/Pkcs12.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/asn1/Der.h"
#include "pki/containers/SafeBagAttributes.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7EncryptedData.h"
#include "pki/pkcs7/Pkcs7Xml.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/EncodingConvert.h"
#include "xml/ClsXml.h"

using pkcs7xml::Handle;

namespace {

// Turns PFX DER into certificates and keys by converting it to an XML tree and walking that by tag
// and OID. Control goes down level by level: the MAC check, the authenticated safe, each
// ContentInfo, which the PKCS#7 reader opens, each SafeBag in it, and last a handler for the kind
// of bag. The handlers append to the container's arrays as they go, so a later failure leaves
// earlier items in place. Failed key bags are also counted in a member, because the return values
// alone do not carry each failure up. Keys and certificates are paired only after the whole load
// has succeeded.
const char kPbes2Oid[] = "1.2.840.113549.1.5.13";

// A new document of the DER's XML form, or null.
ClsXml *xmlOf(const DataBuffer &der, LogBase &log)
{
    StringBuffer text;
    if (!Der::der_to_xml(der, true, true, text, nullptr, log))
        return nullptr;
    ClsXml *xml = ClsXml::create();
    // The document is not yet in a Handle here, so the failure path must release it itself.
    if (xml && !xml->loadXml(text, true, log)) {
        ClsBase::releaseIfValid(xml);
        return nullptr;
    }
    return xml;
}

// Appends the decoded bytes to out. A missing node and an empty one both give false, so callers
// need no separate test for empty content.
bool base64At(ClsXml &xml, const char *path, DataBuffer &out)
{
    XString b64;
    return pkcs7xml::textAt(xml, path, b64) && !b64.isEmpty() && out.appendEncoded(b64.getUtf8(), "base64");
}

// OpenSSL 3 protects PFX contents with PBES2 by default; say what the file
// uses so that the failure is not taken for a wrong password.
void explainPbes2(LogBase &log)
{
    log.logError("This PFX is encrypted with PBES2 (PBKDF2 with HMAC-SHA-256 and AES, the default of OpenSSL 3), "
                 "which this library does not read; openssl pkcs12 -export -legacy writes a form it reads.");
}

// Searches the whole serialized node, so the OID is found wherever the algorithm stands. The
// answer only chooses the message to log.
bool mentionsPbes2(ClsXml &xml)
{
    StringBuffer text;
    return xml.getXmlNoDeclaration(text) && text.containsSubstring(kPbes2Oid);
}

} // namespace

// The order matters. Old content goes first; keys are attached only after a complete load, when
// the certificates they may belong to are all present; subjects are recorded even after a failure,
// because what was read stays and later additions are compared with it.
bool Pkcs12::pkcs12FromDb(const DataBuffer &pfxDer, const char *passwordUtf8, bool &revertToCryptoApi, LogBase &log)
{
    LogContextExitor ctx(log, "pkcs12FromDb");
    clearPkcs12();
    bool ok = loadPkcs12Inner(pfxDer, passwordUtf8, revertToCryptoApi, log);
    if (ok)
        populateWithKeys(log);
    rememberSubjects(log);
    // Key failures are tested apart from ok, since a bag read after the failed key can make the
    // load itself succeed.
    if (m_keyFailures > 0) {
        log.logError("Not every private key of the PFX could be loaded.");
        log.logDataLong("numKeysNotLoaded", m_keyFailures);
        ok = false;
    }
    return ok;
}

// The MAC check also settles which form of the empty password the file uses, and the rest of the
// load follows that choice. A null password from the caller skips the check and goes straight to
// reading.
bool Pkcs12::loadPkcs12Inner(const DataBuffer &pfxDer, const char *passwordUtf8, bool &revertToCryptoApi,
                             LogBase &log)
{
    revertToCryptoApi = false;
    if (passwordUtf8) {
        bool usedNull = false;
        if (!verifyMacWithNullRetry(pfxDer, passwordUtf8, usedNull, log)) {
            log.logError("PFX/PKCS12 integrity verification failed.");
            return false;
        }
        // From here on null stands for no password bytes, which is how decryptPkcs12 reads it.
        // With the empty string kept, the bags would be decrypted under a key other than the one
        // that matched the MAC.
        if (usedNull)
            passwordUtf8 = nullptr;
    }
    Handle pfx(xmlOf(pfxDer, log));
    if (!pfx)
        return false;
    DataBuffer safe;
    if (!getAuthenticatedSafe(*pfx, safe)) {
        log.logError("Failed to get authenticated safe.");
        return false;
    }
    LogContextExitor ctx(log, "authenticatedSafe");
    Handle infos(xmlOf(safe, log));
    if (!infos)
        return false;
    const int32_t n = infos->getNumChildren();
    log.logDataLong("nContentInfos", n);
    bool ok = true;
    // Stops at the first ContentInfo that fails; the items of earlier ones stay in the container.
    for (int32_t i = 0; i < n && ok; ++i) {
        Handle info(infos->getChild(i));
        ok = info && processContentInfo(*info, passwordUtf8, revertToCryptoApi, log);
    }
    return ok;
}

bool Pkcs12::getAuthenticatedSafe(ClsXml &pfx, DataBuffer &out)
{
    CritSecExitor lock(this);
    // The path looks for the OID of PKCS#7 data, goes back up to its parent, and then down through
    // the [0] wrapper to the octets. An authenticated safe of another content type is therefore
    // not found, and the load fails.
    return base64At(pfx, "sequence|oid{1.2.840.113549.1.7.1}|..|contextSpecific|octets|*", out);
}

// Lets the PKCS#7 reader decode, and where needed decrypt, one part of the authenticated safe,
// then reads the result as SafeContents. The part is handed over as XML text, so the reader works
// on its own document.
bool Pkcs12::processContentInfo(ClsXml &info, const char *passwordUtf8, bool &revertToCryptoApi, LogBase &log)
{
    LogContextExitor ctx(log, "ContentInfo");
    StringBuffer text;
    info.getXmlNoDeclaration(text);
    Pkcs7 p7;
    if (!p7.loadPkcs7Xml(text, nullptr, false, passwordUtf8, revertToCryptoApi, log)) {
        log.logError("Failed to load PKCS7 and convert to XML");
        // The ContentInfo names its encryption algorithm in the clear, so the cause can be told
        // from info even when nothing could be decrypted.
        if (mentionsPbes2(info))
            explainPbes2(log);
    }
    const int32_t type = p7.getContentType();
    const char *what = type == Pkcs7::kData        ? "PKCS7_DATA"
                       : type == Pkcs7::kEncrypted ? "PKCS7_ENCRYPTED_DATA"
                       : type == Pkcs7::kEnveloped ? "PKCS7_ENVELOPED_DATA"
                                                   : nullptr;
    if (!what) {
        log.logError("Unanticipated PKCS7 type.");
        log.logDataLong("Pkcs7_type", type);
        return false;
    }
    log.logInfo(what);
    DataBuffer content;
    // The decrypted content can hold plain private keys from KeyBags.
    content.setSecure(true);
    p7.getData(content, log);
    if (processSafeContents(content, passwordUtf8, log))
        return true;
    StringBuffer failed("Failed to process ");
    failed.append(what);
    log.logError(failed.getString());
    return false;
}

bool Pkcs12::processSafeContents(const DataBuffer &der, const char *passwordUtf8, LogBase &log)
{
    Handle bags(xmlOf(der, log));
    if (!bags) {
        log.logError("Failed to decode SafeContents DER");
        return false;
    }
    // SafeContents with no bags, or with ignored bags only, count as a success.
    bool result = true;
    for (int32_t i = 0; i < bags->getNumChildren(); ++i) {
        LogContextExitor ctx(log, "SafeBag");
        Handle bag(bags->getChild(i));
        if (!bag)
            continue;
        log.logDataLong("safeBagIndex", i);
        // The result is that of the last bag that is not ignored.
        bool ignored = false;
        const bool ok = processSafeBag(*bag, passwordUtf8, ignored, log);
        if (!ignored)
            result = ok;
    }
    return result;
}

// Chooses the handler by the bag's OID, whose last number tells the kinds apart: 1 is a plain key,
// 2 an encrypted key, 3 a certificate, and 4 to 6 are known kinds that are passed over. An OID
// outside this set is a failure, not an ignored bag.
bool Pkcs12::processSafeBag(ClsXml &bag, const char *passwordUtf8, bool &ignored, LogBase &log)
{
    StringBuffer oid;
    bag.getChildContent("oid", oid);
    log.logDataSb("SafeBagOid", oid);
    SafeBagAttributes attrs;
    struct Ignored {
        const char *oid, *name;
    } skipped[] = {{"1.2.840.113549.1.12.10.1.4", "CrlBag"},
                   {"1.2.840.113549.1.12.10.1.5", "SecretBag"},
                   {"1.2.840.113549.1.12.10.1.6", "SaveContentsBag"}};
    for (const Ignored &b : skipped) {
        if (oid.equals(b.oid)) {
            LogContextExitor ctx(log, b.name);
            log.logInfo(b.name);
            // Tells processSafeContents to leave its result as it was, so that a skipped bag does
            // not hide the failure of the bag before it. Bags nested in a kind 6 bag are not read.
            ignored = true;
            return true;
        }
    }
    const bool shrouded = oid.equals("1.2.840.113549.1.12.10.1.2");
    if (shrouded || oid.equals("1.2.840.113549.1.12.10.1.1")) {
        const char *name = shrouded ? "Pkcs8ShroudedKeyBag" : "KeyBag";
        LogContextExitor ctx(log, name);
        log.logInfo(name);
        // Read before the handler runs, since the handlers copy attrs onto the key or certificate
        // they create.
        getSafeBagAttributes(bag, attrs, log);
        if (shrouded ? processPkcs8ShroudedKeyBag(bag, passwordUtf8, attrs, log) : processKeyBag(bag, attrs, log))
            return true;
        // This count outlasts the return value. If a key bag fails and a certificate bag after it
        // loads, processSafeContents returns true, yet pkcs12FromDb still finds a count of 1 and
        // reports false.
        ++m_keyFailures;
        log.logError(shrouded ? "Failed to process Pkcs8ShroudedKeyBag." : "Failed to process KeyBag.");
        return false;
    }
    if (oid.equals("1.2.840.113549.1.12.10.1.3")) {
        LogContextExitor ctx(log, "CertBag");
        log.logInfo("CertBag");
        getSafeBagAttributes(bag, attrs, log);
        if (processCertBag(bag, attrs, log))
            return true;
        log.logError("Failed to process CertBag.");
        return false;
    }
    LogContextExitor ctx(log, "Unrecognized");
    log.logError("Unrecognized SafeBag OID");
    return false;
}

// Attributes are the optional third child of a SafeBag, after the OID and the value; without them
// attrs is left empty. Of each attribute's set of values only the first is looked at.
void Pkcs12::getSafeBagAttributes(ClsXml &bag, SafeBagAttributes &attrs, LogBase &log)
{
    attrs.clear();
    Handle set(bag.getChild(2));
    if (!set)
        return;
    for (int32_t i = 0; i < set->getNumChildren(); ++i) {
        Handle attr(set->getChild(i));
        if (!attr || !attr->tagEquals("sequence"))
            continue;
        Handle oidNode(attr->getChild(0));
        // A sequence that does not begin with an OID ends the walk, and the attributes gathered so
        // far are kept. A child that is not a sequence is merely skipped.
        if (!oidNode || !oidNode->tagEquals("oid"))
            return;
        StringBuffer oid;
        oidNode->getContentSb(oid);
        Handle values(attr->getChild(1));
        Handle first(values ? values->getChild(0) : nullptr);
        StringBuffer content;
        if (first)
            first->getContentSb(content);
        if (oid.equals("1.2.840.113549.1.9.20")) {
            StringBuffer tag;
            // A friendlyName is a BMPString, universal tag 30, which the XML form carries as
            // base64. A value of another type is ignored.
            if (first && first->tagEquals("universal") && first->getAttrValue("tag", tag) && tag.equals("30")) {
                DataBuffer bmp, utf8;
                bmp.appendEncoded(content.getString(), "base64");
                EncodingConvert conv;
                // From code page 1201, UTF-16 big-endian, to 65001, UTF-8: the bytes 00 41 00 42
                // become 41 42, "AB".
                conv.EncConvert(1201, 65001, bmp.getData(), bmp.getSize(), utf8, log);
                attrs.friendlyName.appendN(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
                log.logDataSb("friendlyName", attrs.friendlyName);
            }
        } else if (oid.equals("1.2.840.113549.1.9.21")) {
            if (first && first->tagEquals("octets")) {
                // These bytes link a key to its certificate: populateWithKeys looks for the
                // certificate that carries the same ones.
                attrs.localKeyId.appendEncoded(content.getString(), "base64");
                log.logDataHex("localKeyId", attrs.localKeyId);
            }
        } else {
            log.logDataSb("safeBagOid", oid);
            StringBuffer xml;
            attr->getXmlNoDeclaration(xml);
            if (log.m_verboseLogging)
                log.logDataSb("attrXml", xml);
            // Attributes of other types are kept whole in their XML form, whether or not verbose
            // logging is on.
            attrs.furtherAttributes.appendNewSb(xml.getString());
        }
    }
}

// Decodes the certificate, gives it the bag's attributes and adds its holder to m_certs. Until
// that last step the holder belongs to this method, so the failure path deletes it; cert is
// borrowed from the holder and goes with it.
bool Pkcs12::processCertBag(ClsXml &bag, SafeBagAttributes &attrs, LogBase &log)
{
    DataBuffer der;
    if (!base64At(bag, "contextSpecific|sequence|contextSpecific|octets|*", der))
        return false;
    CertificateHolder *holder = CertificateHolder::createFromDer(der.getData(), der.getSize(), log);
    Certificate *cert = holder ? holder->getCertPtr(log) : nullptr;
    if (!cert) {
        delete holder;
        return false;
    }
    // Needed before populateWithKeys runs, as the search by local key id reads the id from the
    // certificate's own attributes.
    cert->bagAttributes().copyFrom(attrs);
    XString cn, email, dn, serial;
    // The names and the serial number are read for the log only; a certificate lacking some of
    // them is still added.
    if (cert->getSubjectPart("CN", cn, log) && !cn.isEmpty())
        log.logDataXString("cert_CN", cn);
    if (cert->getEmailAddress(email, log) && !email.isEmpty())
        log.logDataXString("cert_E", email);
    if (cert->getSubjectDnValues(dn, log) && !dn.isEmpty())
        log.logDataXString("cert_DN", dn);
    if (cert->getSerialNumber(serial, log) && !serial.isEmpty())
        log.logDataXString("serial", serial);
    m_certs.appendObject(holder);
    return true;
}

// A plain PrivateKeyInfo.
bool Pkcs12::processKeyBag(ClsXml &bag, SafeBagAttributes &attrs, LogBase &log)
{
    DataBuffer pkcs8;
    pkcs8.setSecure(true);
    Handle at(bag.GetSelf());
    // The bag was parsed into XML together with its surroundings, so the PrivateKeyInfo has to be
    // encoded back to DER for the key loader.
    if (!at || !pkcs7xml::moveAlong(*at, "contextSpecific|sequence|$") || !Der::xml_to_der(*at, pkcs8, log)) {
        log.logError("Failed to get the PrivateKeyInfo of the KeyBag.");
        return false;
    }
    return keepKey(pkcs8, attrs, log);
}

// Reads the EncryptedPrivateKeyInfo, a sequence of an AlgorithmIdentifier and an OCTET STRING, and
// decrypts the octets under the file's password. The result has the same form as the content of a
// plain KeyBag, so both kinds of bag end in keepKey.
bool Pkcs12::processPkcs8ShroudedKeyBag(ClsXml &bag, const char *passwordUtf8, SafeBagAttributes &attrs,
                                        LogBase &log)
{
    DataBuffer pkcs8;
    pkcs8.setSecure(true);
    Handle at(bag.GetSelf());
    if (!at || !pkcs7xml::moveAlong(*at, "contextSpecific|sequence|sequence|$")) {
        log.logError("Failed to navigate to AlgorithmIdentifier in Pkcs8ShroudedKeyBag.");
        return false;
    }
    AlgorithmIdentifier alg;
    alg.loadXml(*at, log);
    DataBuffer encrypted;
    // This path starts at the bag again, whereas at has moved down to the AlgorithmIdentifier.
    if (!base64At(bag, "contextSpecific|sequence|octets|*", encrypted)) {
        log.logError("Failed to get encrypted data from Pkcs8ShroudedKeyBag");
        return false;
    }
    log.logDataUint32("numEncryptedBytes", encrypted.getSize());
    if (!Pkcs7_EncryptedData::passwordDecryptData(alg, encrypted, pkcs8, passwordUtf8, log)) {
        // Explained only for PBES2, where another password would not help.
        if (alg.m_oid.equals(kPbes2Oid))
            explainPbes2(log);
        return false;
    }
    return keepKey(pkcs8, attrs, log);
}

// Builds a key from PKCS#8 DER and keeps it only if it loads, is a private key and can be written
// as traditional DER. The key is this method's until m_keys takes it, so a failure deletes it.
// Unlike addPrivateKeyIfNew, it does not look for a duplicate: a key that stands twice in the file
// is kept twice.
bool Pkcs12::keepKey(const DataBuffer &pkcs8, SafeBagAttributes &attrs, LogBase &log)
{
    UnshroudedKey2 *key = UnshroudedKey2::createNew();
    if (!key)
        return false;
    key->attributes.copyFrom(attrs);
    DataBuffer der;
    der.setSecure(true);
    if (!key->key.loadAnyDer(pkcs8, log) || !key->key.isPrivateKey() || !key->key.toPrivKeyDer(true, der, log)) {
        log.logError("The bag's private key is of a kind or form that cannot be loaded.");
        delete key;
        return false;
    }
    m_keys.appendObject(key);
    // Lets addPrivateKeyIfNew recognize this key if it is added again later.
    rememberKeyHash(der);
    return true;
}
