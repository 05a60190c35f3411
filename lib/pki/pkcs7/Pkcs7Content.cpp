// Data content, and the refusals of the digested and signed-and-enveloped contents.
#include "pki/pkcs7/Pkcs7Content.h"

#include "core/log/LogBase.h"
#include "pki/asn1/Asn1.h"
#include "pki/pkcs7/Pkcs7.h"
#include "xml/ClsXml.h"

namespace {

// The data loader's checks, each with its error; the handle is left where the check stopped.
bool findDataOctets(ClsXml &xml, LogBase &log)
{
    if (!xml.tagEquals("sequence")) {
        log.logError("PKCS7 Data root tag must be a sequence.");
        return false;
    }
    if (xml.getNumChildren() != 2) {
        log.logError("PKCS7 Data must have 2 top-level children.");
        return false;
    }
    // The count of two checked above guarantees this child and its sibling, so neither move is
    // tested. FirstChild2 on the wrapper below is tested, because the wrapper may be empty.
    xml.FirstChild2();
    if (!xml.tagEquals("oid")) {
        log.logError("PKCS7 Data -- 1st child must be oid.");
        return false;
    }
    if (!xml.contentEquals("1.2.840.113549.1.7.1")) {
        log.logError("PKCS7 Data -- oid must be 1.2.840.113549.1.7.1");
        return false;
    }
    xml.NextSibling2();
    if (!xml.tagEquals("contextSpecific")) {
        log.logError("PKCS7 Data -- 2nd child must be contextSpecific.");
        return false;
    }
    if (!xml.FirstChild2() || !xml.tagEquals("octets")) {
        log.logError("PKCS7 Data -- contextSpecific child should be octets");
        return false;
    }
    return true;
}

} // namespace

bool Pkcs7_Data::loadDataXml(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log)
{
    // The && matters: the octets reader needs the handle where findDataOctets leaves it on
    // success, on the octets element. Taking is on, so a large outside string moves into content
    // and its list entry is left empty.
    bool ok = findDataOctets(xml, log) && Pkcs7::getOctetsFromXml(xml, outsideList, true, content, log);
    if (ok) {
        log.logInfo("PKCS7 Data");
        log.logDataUint32("dataSize", content.getSize());
    }
    // Done on failure too, since a failed check leaves the handle part of the way down.
    xml.GetRoot2();
    return ok;
}

void Pkcs7_Data::getData(DataBuffer &out, LogBase &)
{
    // The bytes are copied, not moved, so content stays in place and the call can be repeated.
    out.clearData();
    out.appendDb(content);
}

Asn1 *Pkcs7_Data::buildPkcs7DataAsn(const unsigned char *bytes, uint32_t n)
{
    return Asn1::withChildren(Asn1::newSequence(),
                              {Asn1::newOid("1.2.840.113549.1.7.1"),
                               Asn1::withChildren(Asn1::newContextConstructed(0), {Asn1::newOctetString(bytes, n)})});
}

// Leaves out untouched; on the way through Pkcs7::getData it has already been emptied, so the
// caller sees no bytes and a log entry.
void Pkcs7_DigestedData::getData(DataBuffer &, LogBase &log) { log.logError("Pkcs7_DigestedData getData."); }

void Pkcs7_SeData::getData(DataBuffer &, LogBase &log) { log.logError("Pkcs7_SeData getData."); }
