// IssuerAndSerialNumber from the XML form: serial hex, the issuer's usual
// attributes and its DN text (values only).
#include "pki/pkcs7/IssuerAndSerialNumber.h"

#include <new>

#include "core/log/LogBase.h"
#include "pki/pkcs7/Pkcs7Xml.h"
#include "pki/x509/ZandrelX509.h"

// Returns null when memory runs out instead of throwing, so callers must test the result.
IssuerAndSerialNumber *IssuerAndSerialNumber::createNew() { return new (std::nothrow) IssuerAndSerialNumber(); }

// The first tag present wins, in the order listed, even if its content is empty. When none is
// present, out keeps what it had.
bool IssuerAndSerialNumber::getAsnStringContent(ClsXml &attr, StringBuffer &out, LogBase &log)
{
    for (const char *tag : {"utf8", "printable", "t61", "ia5"}) {
        if (attr.hasChildWithTag(tag)) {
            out.clear();
            return attr.getChildContent(tag, out);
        }
    }
    log.logError("Failed to get ASN.1 string content.");
    return false;
}

// Text already in out is kept: it is copied into an XString, which appendRdn extends, and then
// written back. Children other than set are skipped.
void IssuerAndSerialNumber::appendNameValues(ClsXml &name, StringBuffer &out, LogBase &log)
{
    XString text;
    text.setFromUtf8(out.getString());
    for (int32_t i = 0; i < name.getNumChildren(); ++i) {
        pkcs7xml::Handle set(name.getChild(i));
        if (set && set->tagEquals("set"))
            ZandrelX509::appendRdn(*set, false, text, log);
    }
    out.setString(text.getUtf8());
}

// Only a null element gives false. A missing serial number or issuer attribute just leaves its
// field empty.
bool IssuerAndSerialNumber::loadXml(ClsXml *element, LogBase &log)
{
    if (!element)
        return false;
    LogContextExitor ctx(log, "IssuerAndSerialNumber");
    // Clears every field first, so an object loaded twice keeps nothing from the earlier element.
    for (StringBuffer *field : {&xml, &serialNumber, &issuerCN, &issuerO, &issuerC, &issuerS, &issuerL, &issuerDN})
        field->clear();
    element->getXml(true, xml, log);
    element->getChildContent("int", serialNumber);
    // Hex needs two digits per byte, so an odd count gets a leading zero: 123 becomes 0123.
    if (serialNumber.getSize() % 2)
        serialNumber.prepend("0");
    if (log.m_verboseLogging)
        log.logDataSb("serialNumber1", serialNumber);

    struct Field {
        const char *oid;
        StringBuffer *value;
        const char *error;
    } const fields[] = {{"2.5.4.3", &issuerCN, "Failed to get issuer CN"},
                        {"2.5.4.6", &issuerC, "Failed to get issuer C"},
                        {"2.5.4.7", &issuerL, "Failed to get issuer L"},
                        {"2.5.4.8", &issuerS, "Failed to get issuer S"},
                        {"2.5.4.10", &issuerO, "Failed to get issuer O"}};
    // The issuer name is taken by position, as the first child, while the serial number above is
    // found by its tag.
    pkcs7xml::Handle name(element->getChild(0));
    if (name) {
        appendNameValues(*name, issuerDN, log);
        for (int32_t i = 0; i < name->getNumChildren(); ++i) {
            pkcs7xml::Handle attr(name->getChild(i));
            // Moves the handle from the set down to its first attribute, so the oid and string
            // lookups below are relative to that. Further attributes in the same set are not
            // considered here.
            if (!attr || !attr->moveToChild(0))
                continue;
            const char *oid = attr->peekChildContent("oid");
            for (const Field &f : fields) {
                if (!oid || !StringBuffer(oid).equals(f.oid))
                    continue;
                // The target is cleared before it is filled, so when an OID occurs in two sets the
                // later value replaces the earlier. A failure is logged and the loop goes on.
                if (!getAsnStringContent(*attr, *f.value, log))
                    log.logError(f.error);
            }
        }
    }
    log.logDataSb("issuerCommonName", issuerCN);
    log.logDataSb("issuerCountry", issuerC);
    log.logDataSb("issuerState", issuerS);
    log.logDataSb("issuerLocality", issuerL);
    log.logDataSb("issuerOrganization", issuerO);
    log.logDataSb("issuerDN", issuerDN);
    return true;
}
