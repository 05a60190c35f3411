// The extensions of the X.509 model: raw values, key identifiers and the
// e-mail names of the subject.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/Der.h"
#include "pki/x509/ZandrelX509.h"
#include "xml/ClsXml.h"

// Needs the caller to hold the lock, since it moves the shared document. navigate first goes to
// the list of extensions under context tag 3, and the second path starts from there. When there is
// no such list, navigate leaves the document on its root and out stays empty.
bool ZandrelX509::extensionDerLocked(const char *oid, DataBuffer &out, LogBase &)
{
    out.clearData();
    if (!oid || !navigate("sequence|/A/contextSpecific,tag,3|sequence|$"))
        return false;
    // Finds the oid element with this content, steps up to its parent, then takes the octets
    // beside it. Going by tag and not by position passes over the optional critical flag that may
    // stand between the two.
    StringBuffer path("/C/oid,");
    path.append(oid);
    path.append("|..|octets|*");
    StringBuffer b64;
    const bool ok = queryText(path.getString(), b64);
    return ok && out.appendEncoded(b64.getString(), "base64");
}

bool ZandrelX509::getExtensionDer(const char *oid, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    return extensionDerLocked(oid, out, log);
}

bool ZandrelX509::getExtensionXml(const char *oid, StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    out.clear();
    DataBuffer value;
    LogNull quiet;
    return extensionDerLocked(oid, value, log) && Der::der_to_xml(value, true, true, out, nullptr, quiet);
}

// The subject key identifier (an OCTET STRING), or the [0] keyIdentifier of the
// authority key identifier; an AKI with only an issuer and serial has none.
bool ZandrelX509::keyIdLocked(bool authority, StringBuffer &out)
{
    out.clear();
    DataBuffer value;
    LogNull quiet;
    if (!extensionDerLocked(authority ? "2.5.29.35" : "2.5.29.14", value, quiet))
        return false;
    // The extension's octets hold DER of their own, so they need a second decode: an OCTET STRING
    // for the subject key, a SEQUENCE for the authority key.
    Asn1 *node = Asn1::decodeDerToAsn(value.getData(), value.getSize(), quiet);
    if (!node)
        return false;
    DataBuffer id;
    // Looking at the first item is enough for the authority form, because keyIdentifier comes
    // before the other optional fields of that SEQUENCE.
    Asn1 *item = authority ? (node->isSequence() ? node->getSubItem(0) : nullptr) : node;
    const bool wanted = item && item->isPrimitive() &&
                        (authority ? item->tagClass() == 2 && item->tagNumber() == 0 : item->isOctetString());
    // The bytes are copied into id before node is released, as item is reached through node.
    if (wanted)
        item->getContentBytes(id);
    node->release();
    return id.getSize() > 0 && out.appendBase64(id.getData(), id.getSize());
}

bool ZandrelX509::getSubjectKeyIdentifier(StringBuffer &out, LogBase &)
{
    CritSecExitor lock(*this);
    out.setString(m_subjectKeyId.getString());
    return out.getSize() > 0;
}

bool ZandrelX509::getAuthorityKeyIdentifier(StringBuffer &out, LogBase &)
{
    CritSecExitor lock(*this);
    out.setString(m_authorityKeyId.getString());
    return out.getSize() > 0;
}

namespace {

// Steps into the child to read its tag attribute and back out again, so the caller's loop can go
// on using indexes of the same parent.
bool isGeneralName(ClsXml &names, int32_t index, const char *tag)
{
    const char *t = names.getChildTagAt(index);
    if (!t || std::strcmp(t, "contextSpecific") != 0)
        return false;
    StringBuffer v;
    if (!names.moveToChild(index))
        return false;
    names.getAttrValue("tag", v);
    names.moveToParent();
    return v.equals(tag);
}

void appendDecodedChild(ClsXml &names, int32_t index, StringBuffer &out)
{
    DataBuffer bytes;
    const char *b64 = names.getChildContentAt(index);
    bytes.appendEncoded(b64 ? b64 : "", "base64");
    out.appendN(bytes.getData(), bytes.getSize());
}

} // namespace

bool ZandrelX509::getRfc822Name(XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "getRfc822Name", log.m_verboseLogging);
    out.clear();
    StringBuffer xml;
    if (!getExtensionXml("2.5.29.17", xml, log))
        return false;
    ClsXml *names = ClsXml::create();
    if (!names)
        return false;
    LogNull quiet;
    names->loadXml(xml, true, quiet);
    const int32_t n = names->getNumChildren();
    StringBuffer text;
    // Tag 1 is rfc822Name and tag 2, used below, is dNSName in the GeneralName choice.
    for (int32_t i = 0; i < 2 && i < n && text.getSize() == 0; ++i)
        if (isGeneralName(*names, i, "1"))
            appendDecodedChild(*names, i, text);
    const bool email = text.getSize() > 0;
    for (int32_t i = 0; !email && i < n; ++i) {
        if (!isGeneralName(*names, i, "2"))
            continue;
        StringBuffer dns;
        appendDecodedChild(*names, i, dns);
        if (dns.getSize() == 0)
            continue;
        if (text.getSize())
            text.appendChar(',');
        text.append(dns.getString());
    }
    ClsBase::releaseIfValid(names);
    if (text.getSize() == 0) {
        log.logError("Unexpected SubjectAltName");
        log.logData("SubjectAltNameXml", xml.getString());
        return false;
    }
    out.setFromUtf8(text.getString());
    return true;
}

bool ZandrelX509::getEmailAddress(XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    // The return value is not used: an empty out is what sends the search on to the alternative
    // names.
    getSubjectE(out, log);
    return !out.isEmpty() || getRfc822Name(out, log);
}
