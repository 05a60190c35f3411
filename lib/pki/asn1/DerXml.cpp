// DER to the XML form and back, and the XML dump of DER for the log.
#include "pki/asn1/Der.h"

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/AsnItem.h"
#include "xml/ClsXml.h"

bool Der::der_to_xml(const DataBuffer &der, bool discard, bool stopAfterFirst, StringBuffer &out,
                     ExtPtrArray *outside, LogBase &log)
{
    LogContextExitor ctx(log, "der_to_xml", log.m_verboseLogging);
    out.clear();
    if (der.getSize() == 0) {
        log.logError("Failed to decode DER -- number of bytes in DER is zero.");
        return false;
    }
    bool abort = false;
    uint32_t consumed = 0;
    ExtPtrArray *list =
        decodeToItems(der.getData(), der.getSize(), discard, 1, stopAfterFirst, abort, consumed, log);
    if (!list)
        return false;
    ObjectOwner owner;
    owner.set(list);
    if (list->getSize() == 0) {
        log.logError("DER contains no ASN.1 nodes.");
        return false;
    }
    if (list->getSize() == 1) {
        static_cast<AsnItem *>(list->elementAt(0))->toXml(out, outside, true);
        return true;
    }
    AsnItem wrapper;
    owner.release();
    wrapper.setSequenceItems(list);
    wrapper.toXml(out, outside, true);
    return true;
}

bool Der::xml_to_der(ClsXml &element, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "xml_to_der", log.m_verboseLogging);
    out.clearData();
    Asn1 *node = Asn1::xmlToAsn(element, log);
    if (!node) {
        log.logError("Failed to convert XML to DER.");
        return false;
    }
    const bool ok = node->encodeToDer(out, false, log);
    node->release();
    return ok;
}

bool Der::logDerAsXml(const DataBuffer &der, LogBase &log)
{
    ClsXml *doc = ClsXml::create();
    if (!doc)
        return false;
    StringBuffer text;
    if (der_to_xml(der, true, false, text, nullptr, log) && doc->loadXml(text, true, log)) {
        StringBuffer pretty;
        doc->getXml(false, pretty, log);
        log.logData("der_xml", pretty.getString());
    }
    ClsBase::releaseIfValid(doc);
    return true;
}
