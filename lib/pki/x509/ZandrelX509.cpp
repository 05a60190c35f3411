/*
 * Holds one certificate in two forms, the DER as loaded and an XML tree made from it, and answers
 * queries from these or from fields cached at load. Loading clears the caches, converts the DER
 * and accepts either a certificate or a p7b, whose first certificate is then loaded in its place.
 * Queries by path move the tree's current node, so each must end with the tree back at its root,
 * where the next one starts. The public loaders and getters work under the object's lock.
 */
#include "pki/x509/ZandrelX509.h"

#include <cstring>
#include <new>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "crypto/hash/HashRegistry.h"
#include "pki/asn1/Der.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/CertDerParts.h"
#include "xml/ClsXml.h"

namespace {

// Tells a p7b from a certificate: the outer SEQUENCE of a PKCS #7 file starts with the content
// type OID, that of a certificate with the tbsCertificate SEQUENCE.
bool firstChildIsOid(ClsXml &doc)
{
    const char *tag = doc.getChildTagAt(0);
    return tag && std::strcmp(tag, "oid") == 0;
}

} // namespace

ZandrelX509::ZandrelX509() : tree(ClsXml::create()) {}

ZandrelX509::~ZandrelX509() { ClsBase::releaseIfValid(tree); }

// The other methods use tree without testing it, so an object without one is never handed out.
ZandrelX509 *ZandrelX509::create()
{
    auto *x = new (std::nothrow) ZandrelX509();
    if (x && !x->tree) {
        delete x;
        return nullptr;
    }
    return x;
}

void ZandrelX509::clearCaches()
{
    cachedPublicKey.clearData();
    cachedSpkiDer.clearData();
    cachedRsaKey.reset();
    m_subjectValues.clear();
    m_issuerValues.clear();
    m_subjectNamed.clear();
    m_issuerNamed.clear();
    m_serial.clear();
    m_subjectKeyId.clear();
    m_authorityKeyId.clear();
    m_signatureAlgOid.clear();
    m_keyAlgOid.clear();
}

void ZandrelX509::toRoot() { tree->GetRoot2(); }

// Goes back to the root whether or not the path was found. The quiet log keeps an absent field
// from being reported as an error; out is then left empty.
bool ZandrelX509::queryText(const char *path, StringBuffer &out)
{
    LogNull quiet;
    XString value;
    const bool ok = tree->zandrelPath(path, value, quiet);
    toRoot();
    out.clear();
    if (ok)
        out.append(value.getUtf8());
    return ok;
}

// On success the tree stays at the node found, and the caller must call toRoot when done; on
// failure it is already back at the root.
bool ZandrelX509::navigate(const char *path)
{
    LogNull quiet;
    XString ignored;
    if (tree->zandrelPath(path, ignored, quiet))
        return true;
    toRoot();
    return false;
}

bool ZandrelX509::loadX509Der(const DataBuffer &input, LogBase &log)
{
    LogContextExitor ctx(log, "loadX509Der");
    return loadX509DerAlt(input.getData(), input.getSize(), nullptr, log);
}

bool ZandrelX509::loadX509DerAlt(const unsigned char *bytes, uint32_t n, SystemCerts *sysCerts, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "loadX509DerAlt");
    // Cleared before anything can fail, so that a failed load does not leave the previous
    // certificate's cached values behind. The bytes passed in must not be this object's own der,
    // which is emptied before they are copied.
    clearCaches();
    m_loaded = false;
    der.clearData();
    der.append(bytes, n);
    StringBuffer xml;
    if (!Der::der_to_xml(der, true, true, xml, nullptr, log)) {
        log.logError("Failed to convert DER to XML.");
        return false;
    }
    if (!tree->loadXml(xml, true, log)) {
        log.logError("Failed to load X509 XML.");
        return false;
    }
    if (tree->getNumChildren() == 0) {
        log.logError("Cert XML is empty.");
        return false;
    }
    if (!firstChildIsOid(*tree)) {
        // Only the shape of a certificate counts as one.
        CertDerParts parts;
        // Only the result of split counts here; the parts are dropped.
        if (!parts.split(der.getData(), der.getSize())) {
            log.logError("The DER is not an X.509 certificate.");
            return false;
        }
        cacheFields();
        m_loaded = true;
        return true;
    }
    // A p7b: its first certificate, from its own bytes so that nothing is re-encoded.
    ExtPtrArray certs;
    certs.setOwnsItems(true);
    if (!certder::p7bCertificates(bytes, n, certs, log))
        return false;
    if (log.m_verboseLogging)
        log.logDataLong("numPkcs7Certs", certs.getSize());
    // With sysCerts given, all certificates of the p7b are added to it, even if loading the first
    // one fails afterwards.
    for (int32_t i = 0; sysCerts && i < certs.getSize(); ++i) {
        if (log.m_verboseLogging)
            log.logInfo("Loading PKCS7 (p7b) certificate...");
        sysCerts->addCertDer(*static_cast<DataBuffer *>(certs.elementAt(i)), log);
    }
    auto *first = static_cast<DataBuffer *>(certs.elementAt(0));
    // The nested load must get fewer bytes than this one, say 1200 out of 3000, so the recursion
    // ends. It passes no sysCerts, and it takes the object's lock again, which must therefore be
    // re-entrant.
    const bool ok = first && first->getSize() < n && loadX509DerAlt(first->getData(), first->getSize(), nullptr, log) &&
                    !firstChildIsOid(*tree);
    if (log.m_verboseLogging)
        log.logDataLong("success", ok ? 1 : 0);
    return ok;
}

uint32_t ZandrelX509::getDerSize()
{
    CritSecExitor lock(*this);
    return der.getSize();
}

void ZandrelX509::getDer(DataBuffer &out)
{
    CritSecExitor lock(*this);
    out.append(der.getData(), der.getSize());
}

bool ZandrelX509::getXml(XString &out)
{
    CritSecExitor lock(*this);
    return tree->GetXml(out);
}

bool ZandrelX509::saveXml(XString &path)
{
    CritSecExitor lock(*this);
    return tree->SaveXml(path);
}

// Hashes the DER as loaded, not a re-encoding of the tree, and so matches the thumbprint other
// tools give for the same bytes.
void ZandrelX509::getSha1Thumbprint(DataBuffer &out)
{
    CritSecExitor lock(*this);
    _zdHash::doHash(der.getData(), der.getSize(), 1, out);
}

void ZandrelX509::getSha1ThumbprintHex(XString &out)
{
    DataBuffer digest;
    getSha1Thumbprint(digest);
    StringBuffer hex;
    hex.appendHexData(digest.getData(), digest.getSize(), false);
    out.appendUtf8(hex.getString());
}

bool ZandrelX509::getSerialNumber(XString &out)
{
    CritSecExitor lock(*this);
    if (m_serial.getSize() == 0)
        return false;
    StringBuffer s(m_serial.getString());
    // Pads to whole bytes, so 1A2 comes out as 01A2; getSerialHex gives the digits as stored.
    s.prependZeroIfOdd();
    out.appendUtf8(s.getString());
    return true;
}

bool ZandrelX509::getSerialHex(XString &out)
{
    CritSecExitor lock(*this);
    out.clear();
    if (m_serial.getSize() == 0)
        return false;
    out.appendUtf8(m_serial.getString());
    return true;
}

bool ZandrelX509::getVersion(XString &out)
{
    CritSecExitor lock(*this);
    out.clear();
    StringBuffer v;
    if (!queryText("sequence|contextSpecific|int|*", v))
        return false;
    StringBuffer n;
    // The encoded number is one less than the version: 2 stands for version 3. Version 1
    // certificates omit the field, so the query above fails and out stays empty.
    n.appendInt(v.intValue() + 1);
    out.appendUtf8(n.getString());
    return true;
}

namespace {

bool textOut(bool ok, const StringBuffer &sb, XString &out)
{
    out.clear();
    if (ok)
        out.appendUtf8(sb.getString());
    return ok;
}

} // namespace

bool ZandrelX509::getTbsSignatureAlgOid(XString &out)
{
    CritSecExitor lock(*this);
    StringBuffer sb;
    // The first SEQUENCE inside tbsCertificate is its signature algorithm, read from the tree on
    // each call and not from a cached field.
    return textOut(queryText("sequence|sequence|oid|*", sb), sb, out);
}

bool ZandrelX509::getSignatureAlgOid(XString &out)
{
    CritSecExitor lock(*this);
    return textOut(m_signatureAlgOid.getSize() > 0, m_signatureAlgOid, out);
}

bool ZandrelX509::getPublicKeyAlgOid(XString &out)
{
    CritSecExitor lock(*this);
    return textOut(m_keyAlgOid.getSize() > 0, m_keyAlgOid, out);
}

bool ZandrelX509::getSignatureValue(DataBuffer &out)
{
    CritSecExitor lock(*this);
    out.clearData();
    StringBuffer hex;
    return queryText("bits|*", hex) && StringBuffer::decodeHexText(hex.getString(), hex.getSize(), out);
}

bool ZandrelX509::getSpkiXml(StringBuffer &out)
{
    CritSecExitor lock(*this);
    out.clear();
    // The index counts from 0 over SEQUENCE children only: signature, issuer, validity, subject,
    // then the key at 4. Version and serial number have other tags, so a missing version does not
    // shift it.
    if (!navigate("sequence|sequence[4]|$"))
        return false;
    LogNull quiet;
    const bool ok = tree->getXml(false, out, quiet);
    toRoot();
    return ok;
}
