// Loading a message from DER or from its XML form, the dispatch by content
// type, and the per-signer authenticated attributes verification hashes.
#include "pki/pkcs7/Pkcs7.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/Der.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/keys/KeyAsn.h"
#include "pki/pkcs7/Pkcs7Content.h"
#include "pki/pkcs7/Pkcs7EncryptedData.h"
#include "pki/pkcs7/Pkcs7EnvelopedData.h"
#include "pki/pkcs7/Pkcs7SignedData.h"
#include "pki/pkcs7/Pkcs7Xml.h"
#include "pki/x509/ZandrelX509.h"

namespace {

// The caller may let a DER this large go once it is no longer needed.
constexpr uint32_t kReleasableDerSize = 2000000;

// A certificate shorter than this cannot be real.
constexpr uint32_t kMinCertDer = 40;

const char *const kContentOids[] = {"1.2.840.113549.1.7.1", "1.2.840.113549.1.7.2", "1.2.840.113549.1.7.3",
                                    "1.2.840.113549.1.7.4", "1.2.840.113549.1.7.5", "1.2.840.113549.1.7.6"};

const char *const kLoadErrors[] = {"Failed to load PKCS7_DATA XML",       "Failed to load PKCS7_SIGNED_DATA XML",
                                   "Failed to load PKCS7_ENVELOPED_DATA XML", "Failed to load PKCS7_SE_DATA XML",
                                   "Failed to load PKCS7_DIGESTED_DATA XML",
                                   "Failed to load PKCS7_ENCRYPTED_DATA XML"};

// A bare content that starts with INTEGER 0 (a version-0 EnvelopedData, say) wrapped in a ContentInfo.
void wrapBareContent(StringBuffer &xml, int32_t typeHint)
{
    if (!xml.beginsWith("<sequence><int>00<"))
        return;
    const int digit = typeHint >= 2 && typeHint <= 6 ? typeHint : 1;
    StringBuffer wrapped;
    wrapped.append("<sequence><oid>1.2.840.113549.1.7.");
    wrapped.appendInt(digit);
    wrapped.append("</oid><contextSpecific tag=\"0\" constructed=\"1\">");
    wrapped.append(xml.getString());
    wrapped.append("</contextSpecific></sequence>");
    xml.takeSb(wrapped);
}

void logTime(LogBase &log, const char *tag, uint32_t start)
{
    if (log.m_verboseLogging)
        log.logElapsedMs(tag, start);
}

// The SignedData SEQUENCE of a ContentInfo, or null with the error number.
Asn1 *signedDataOf(Asn1 *top, int &error)
{
    StringBuffer oid;
    Asn1 *type = top ? top->getSubItem(0) : nullptr;
    if (!top)
        error = 1;
    else if (!type)
        error = 3;
    else if (!type->isOid())
        error = 4;
    else if (!type->getOidString(oid) || !oid.equals("1.2.840.113549.1.7.2"))
        error = 5;
    else if (!top->getSubItem(1))
        error = 6;
    else if (!top->getSubItem(1)->getSubItem(0))
        error = 8;
    else
        return top->getSubItem(1)->getSubItem(0);
    return nullptr;
}

bool logCertificate(const DataBuffer &der, LogBase &log)
{
    LogContextExitor ctx(log, "certificate");
    ZandrelX509 *x = ZandrelX509::create();
    if (!x)
        return false;
    x->addRef();
    LogNull quiet;
    if (x->loadX509Der(der, quiet)) {
        XString text;
        x->getIssuerCN(text, quiet);
        log.logDataXString("IssuerCN", text);
        x->getSerialNumber(text);
        log.logDataXString("SerialNum", text);
        x->getDN(true, true, text, quiet);
        log.logDataXString("SubjectDN", text);
    }
    x->release();
    return true;
}


// One TLV of definite length inside [p, p + avail).
struct Tlv {
    const unsigned char *p = nullptr;
    uint32_t size = 0;   // header and content
    uint32_t header = 0;
};

bool readTlv(const unsigned char *p, uint32_t avail, Tlv &t)
{
    uint32_t tag = 0, len = 0, hdr = 0, counter = 0;
    uint8_t cls = 0;
    bool constructed = false, indefinite = false, eoc = false;
    LogNull quiet;
    if (!Der::parseAsnHeader(p, avail, tag, cls, constructed, len, hdr, indefinite, eoc, counter, quiet) ||
        indefinite || eoc || uint64_t(hdr) + len > avail)
        return false;
    t.p = p;
    t.header = hdr;
    t.size = hdr + len;
    return true;
}

// The SignedData of a DER ContentInfo with only its certificates and signer
// infos decoded (the other fields stand as NULL): the content, which may be
// most of the message, is never copied. Null for BER with indefinite
// lengths, which the caller decodes whole.
Asn1 *signedDataSkeleton(const DataBuffer &der, LogBase &log)
{
    static const unsigned char kSignedDataOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
    Tlv top, oid, wrapper, sd;
    if (!readTlv(der.getData(), der.getSize(), top) ||
        !readTlv(top.p + top.header, top.size - top.header, oid) || oid.size != sizeof kSignedDataOid ||
        std::memcmp(oid.p, kSignedDataOid, oid.size) != 0 ||
        !readTlv(oid.p + oid.size, top.size - top.header - oid.size, wrapper) ||
        !readTlv(wrapper.p + wrapper.header, wrapper.size - wrapper.header, sd))
        return nullptr;
    std::vector<Tlv> fields;
    for (uint32_t off = sd.header; off < sd.size;) {
        Tlv f;
        if (!readTlv(sd.p + off, sd.size - off, f))
            return nullptr;
        fields.push_back(f);
        off += f.size;
    }
    Asn1 *skeleton = Asn1::newSequence();
    for (size_t i = 0; skeleton && i < fields.size(); ++i) {
        const bool wanted = i == 3 || i + 1 == fields.size();
        Asn1 *node = wanted ? Asn1::decodeDerToAsn(fields[i].p, fields[i].size, log) : Asn1::newNull();
        if (!node || !skeleton->appendSubItem(node)) {
            skeleton->release();
            return nullptr;
        }
    }
    return skeleton;
}

} // namespace

bool Pkcs7::loadPkcs7Der(DataBuffer &der, bool mayReleaseDer, const char *password, int32_t typeHint,
                         bool &revertToCryptoApi, SystemCerts *systemCerts, LogBase &log)
{
    LogContextExitor ctx(log, "loadPkcs7Der");
    revertToCryptoApi = false;
    clear();
    ExtPtrArray outside;
    outside.setOwnsItems(true);
    StringBuffer xml;
    uint32_t start = PsdkWin32::tickCount();
    if (!Der::der_to_xml(der, true, false, xml, &outside, log)) {
        log.logError("Failed to decode DER.");
        return false;
    }
    logTime(log, "DerParseTimeMs", start);
    if (xml.isEmpty()) {
        log.logError("Failed to decode DER..");
        return false;
    }
    wrapBareContent(xml, typeHint);
    start = PsdkWin32::tickCount();
    bool ok = loadPkcs7Xml(xml, &outside, true, password, revertToCryptoApi, log);
    if (!ok) {
        log.logDataSb("xml", xml);
        log.logError("Failed to load PKCS7 XML");
    }
    logTime(log, "Pkcs7XmlLoadTimeMs", start);
    outside.removeAllObjects();
    if (ok && contentType == kSigned) {
        start = PsdkWin32::tickCount();
        if (!extractCertsFromSignedData(der, systemCerts, log)) {
            log.logError("Failed to extract certs from signed data.");
            ok = false;
        }
        logTime(log, "extractCertsTimeMs", start);
    }
    // Only now: the certificates of a SignedData are read from the same DER.
    if (mayReleaseDer && der.getSize() > kReleasableDerSize)
        der.secureFreeData();
    return ok;
}

bool Pkcs7::dispatch(ClsXml &xml, ExtPtrArray *outsideList, const char *password, bool &revertToCryptoApi,
                     LogBase &log)
{
    const char *oid = xml.getContentPtr();
    int32_t type = kNone;
    for (int32_t i = 0; i < 6; ++i)
        if (oid && StringBuffer(oid).equals(kContentOids[i]))
            type = i + 1;
    if (type == kNone) {
        log.logData("UnexpectedOid", oid ? oid : "");
        return false;
    }
    xml.GetRoot2();
    contentType = type;
    bool ok = false;
    switch (type) {
    case kData:
        ok = (data = new (std::nothrow) Pkcs7_Data()) && data->loadDataXml(xml, outsideList, log);
        break;
    case kSigned:
        ok = (signedData = new (std::nothrow) Pkcs7_SignedData()) &&
             signedData->loadSignedDataXml(xml, outsideList, revertToCryptoApi, log);
        break;
    case kEnveloped:
        ok = (envelopedData = new (std::nothrow) Pkcs7_EnvelopedData()) &&
             envelopedData->loadEnvelopedDataXml(xml, outsideList, log);
        break;
    case kSignedEnveloped:
        ok = (seData = new (std::nothrow) Pkcs7_SeData()) && seData->loadSeDataXml(xml, outsideList, log);
        break;
    case kDigested:
        ok = (digestedData = new (std::nothrow) Pkcs7_DigestedData()) &&
             digestedData->loadDigestedDataXml(xml, outsideList, log);
        break;
    case kEncrypted:
        ok = (encryptedData = new (std::nothrow) Pkcs7_EncryptedData()) &&
             encryptedData->loadEncryptedDataXml(xml, outsideList, password, log);
        break;
    }
    if (!ok)
        log.logError(kLoadErrors[type - 1]);
    return ok;
}

bool Pkcs7::loadPkcs7Xml(StringBuffer &xmlText, ExtPtrArray *outsideList, bool clearText, const char *password,
                         bool &revertToCryptoApi, LogBase &log)
{
    LogContextExitor ctx(log, "loadPkcs7Xml");
    revertToCryptoApi = false;
    clear();
    pkcs7xml::Handle xml(ClsXml::create());
    if (!xml)
        return false;
    if (!xml->loadXml(xmlText, true, log)) {
        log.logError("Failed to load initial XML.");
        return false;
    }
    if (clearText) {
        xmlText.clear();
        xmlText.minimizeMemoryUsage();
    }
    bool ok = false;
    if (!xml->tagEquals("sequence"))
        log.logError("Expected PKCS7 to begin with a sequence tag.");
    else if (!xml->moveToChild(0))
        log.logError("XML has no first child.");
    else if (!xml->tagEquals("oid"))
        log.logError("Expected oid tag for 1st child in PKCS7");
    else
        ok = dispatch(*xml, outsideList, password, revertToCryptoApi, log);
    if (!ok) {
        log.logError("Failed.");
        clear();
    }
    return ok;
}

bool Pkcs7::extractCertsFromSignedData(const DataBuffer &der, SystemCerts *systemCerts, LogBase &log)
{
    LogContextExitor ctx(log, "extractCertsFromSignedData");
    keyasn::AsnRef skeleton(signedDataSkeleton(der, log));
    uint32_t consumed = 0;
    keyasn::AsnRef top(skeleton.node ? nullptr : Asn1::DecodeToAsn(der.getData(), der.getSize(), consumed, log));
    int error = 0;
    Asn1 *sd = skeleton.node ? skeleton.node : signedDataOf(top.node, error);
    if (!sd) {
        log.logDataLong("extractCertsFromSignedDataAsnError", error);
        return false;
    }
    if (!extractAuthAttrDer(sd, log)) {
        log.logError("Failed to extract authenticated attributes.");
        return false;
    }
    Asn1 *certs = sd->getSubItem(3);
    if (!certs) {
        log.logDataLong("extractCertsFromSignedDataAsnError", 10);
        return false;
    }
    log.logDataLong("numCerts", certs->numSubItems());
    for (int i = 0; i < certs->numSubItems(); ++i) {
        Asn1 *cert = certs->getSubItem(i);
        Asn1 *tbs = cert ? cert->getSubItem(0) : nullptr;
        if (!cert || !cert->isSequence() || !tbs || !tbs->isSequence())
            continue;
        DataBuffer certDer;
        if (!cert->encodeToDer(certDer, false, log)) {
            log.logError("Failed to encoded certificate ASN.1 to DER.");
            return false;
        }
        if (log.m_verboseLogging)
            logCertificate(certDer, log);
        if (certDer.getSize() > kMinCertDer && systemCerts)
            systemCerts->addCertDer(certDer, log);
    }
    return true;
}

bool Pkcs7::extractAuthAttrDer(Asn1 *sd, LogBase &log)
{
    LogContextExitor ctx(log, "extractAuthAttrDer");
    Asn1 *signers = sd && sd->numSubItems() ? sd->getSubItem(sd->numSubItems() - 1) : nullptr;
    if (!signers || signers->numSubItems() == 0)
        return true;
    for (int i = 0; i < signers->numSubItems(); ++i) {
        Asn1 *signer = signers->getSubItem(i);
        Asn1 *attrs = signer && signer->numSubItems() >= 5 ? signer->getSubItem(3) : nullptr;
        const bool signedAttrs = attrs && attrs->tagClass() == 2 && attrs->tagNumber() == 0 && !attrs->isPrimitive() &&
                                 attrs->numSubItems() > 0;
        DataBuffer *der = DataBuffer::createNew();
        if (!der)
            return false;
        // The [0] IMPLICIT SET is hashed under the SET's own identifier.
        if (signedAttrs && (!attrs->encodeToDer(*der, false, log) || der->isEmpty())) {
            delete der;
            return false;
        }
        if (signedAttrs)
            der->getData()[0] = 0x31;
        authAttrDers.appendObject(der);
    }
    return true;
}
