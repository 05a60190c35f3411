#include "pki/x509/DistinguishedName.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/Der.h"
#include "pki/x509/ZandrelX509.h"
#include "text/EncodingConvert.h"
#include "xml/ClsXml.h"

namespace {

struct DnAttribute {
    const char *shortName;
    const char *oid;
    bool accepted;
};

constexpr DnAttribute kAttributes[] = {
    {"E", "1.2.840.113549.1.9.1", true},
    {"CN", "2.5.4.3", true},
    {"OU", "2.5.4.11", true},
    {"O", "2.5.4.10", true},
    {"L", "2.5.4.7", true},
    {"ST", "2.5.4.8", true},
    {"STREET", "2.5.4.9", true},
    {"C", "2.5.4.6", true},
    {"PostalCode", "2.5.4.17", false},
    {"SN", "2.5.4.4", true},
    {"SERIALNUMBER", "2.5.4.5", true},
    {"Title", "2.5.4.12", false},
    {"Description", "2.5.4.13", false},
    {"SearchGuide", "2.5.4.14", false},
    {"BusinessCategory", "2.5.4.15", false},
    {"PostalAddress", "2.5.4.16", false},
    {"PostOfficeBox", "2.5.4.18", false},
    {"PhysicalDeliveryOfficeName", "2.5.4.19", false},
    {"TelephoneNumber", "2.5.4.20", false},
    {"FaxNumber", "2.5.4.23", false},
    {"DC", "0.9.2342.19200300.100.1.25", true},
};

constexpr int kMaxRenderedRdns = 101;

void splitDnText(const char *text, ExtPtrArray &parts)
{
    parts.setOwnsItems(true);
    if (!text || !*text)
        return;
    StringBuffer sb(text);
    sb.split(parts, ',', true, true);
}

// The string type of a parsed value, by the first rule that applies.
uint32_t stringTagFor(const StringBuffer &name, const StringBuffer &value)
{
    for (const char *p = value.getString(); *p; ++p)
        if (static_cast<unsigned char>(*p) & 0x80)
            return 12;
    if (name.equals("DC") || std::strchr(value.getString(), '@') || std::strchr(value.getString(), '&'))
        return 22;
    return name.equals("C") ? 19 : 12;
}

} // namespace

// The text of a "universal" value: BMPString and UniversalString are
// big-endian code units; the other types hold their characters as bytes.
void DistinguishedName::appendUniversalText(ClsXml &value, StringBuffer &out)
{
    DataBuffer bytes;
    const char *b64 = value.getContentPtr();
    bytes.appendEncoded(b64 ? b64 : "", "base64");
    StringBuffer tag;
    value.getAttrValue("tag", tag);
    const int t = tag.intValue();
    if (t != 30 && t != 28) {
        out.appendN(bytes.getData(), bytes.getSize());
        return;
    }
    DataBuffer utf8;
    LogNull quiet;
    EncodingConvert conv;
    conv.EncConvert(t == 30 ? 1201 : 12001, 65001, bytes.getData(), bytes.getSize(), utf8, quiet);
    out.appendN(utf8.getData(), utf8.getSize());
}

const char *DistinguishedName::shortNameForOid(const char *oid)
{
    for (const DnAttribute &a : kAttributes)
        if (oid && std::strcmp(a.oid, oid) == 0)
            return a.shortName;
    return nullptr;
}

const char *DistinguishedName::oidForShortName(const char *name)
{
    if (name && std::strcmp(name, "S") == 0)
        return "2.5.4.8";
    for (const DnAttribute &a : kAttributes)
        if (a.accepted && name && std::strcmp(a.shortName, name) == 0)
            return a.oid;
    return nullptr;
}

Asn1 *DistinguishedName::dnStringToAsn(const char *text, LogBase &log)
{
    Asn1 *dn = Asn1::newSequence();
    if (!dn)
        return nullptr;
    ExtPtrArray parts;
    splitDnText(text, parts);
    for (int i = 0; i < parts.getSize(); ++i) {
        StringBuffer name, value;
        parts.sbAt(i)->splitNameValue(name, value, true);
        const char *oid = oidForShortName(name.getString());
        if (!oid) {
            log.logError("Unrecognized distinguished name attribute.");
            log.logData("dnAttr", name.getString());
            log.logData("dnValue", value.getString());
            continue;
        }
        Asn1 *set = Asn1::newSet();
        Asn1 *attr = Asn1::newSequence();
        if (!set || !attr) {
            if (set)
                set->release();
            if (attr)
                attr->release();
            continue;
        }
        attr->appendSubItem(Asn1::newOid(oid));
        attr->appendSubItem(Asn1::newString(stringTagFor(name, value), value.getString()));
        set->appendSubItem(attr);
        dn->appendSubItem(set);
    }
    return dn;
}

bool DistinguishedName::dnStringToDer(const char *text, DataBuffer &out, LogBase &log)
{
    out.clearData();
    if (Asn1 *dn = dnStringToAsn(text, log)) {
        dn->encodeToDer(out, false, log);
        dn->release();
    }
    return true;
}

bool DistinguishedName::getDnStringPart(const char *text, const char *shortName, StringBuffer &out, LogBase &)
{
    out.clear();
    ExtPtrArray parts;
    splitDnText(text, parts);
    for (int i = 0; i < parts.getSize(); ++i) {
        StringBuffer name, value;
        parts.sbAt(i)->splitNameValue(name, value, true);
        if (shortName && name.equals(shortName)) {
            out.append(value.getString());
            return true;
        }
    }
    return false;
}

bool DistinguishedName::stripAttrNames(XString &text, XString &out)
{
    static const char *const kNames[] = {"CN=", "ST=", "OU=", "SN=", "DC=", "SERIALNUMBER=",
                                         "C=",  "S=",  "E=",  "L=",  "O="};
    StringBuffer sb(text.getUtf8());
    bool found = false;
    for (const char *n : kNames)
        found = sb.replaceFirst(n, "");
    out.setFromUtf8(sb.getString());
    return found;
}

DistinguishedName::DistinguishedName() : m_document(ClsXml::create()) {}

DistinguishedName::DistinguishedName(ClsXml *doc) : m_document(doc)
{
    if (m_document)
        m_document->addRef();
    else
        m_document = ClsXml::create();
}

DistinguishedName::~DistinguishedName() { ClsBase::releaseIfValid(m_document); }

bool DistinguishedName::loadDer(const DataBuffer &der, LogBase &log)
{
    if (!m_document)
        return false;
    StringBuffer xml;
    const bool ok = Der::der_to_xml(der, true, true, xml, nullptr, log) && m_document->loadXml(xml, true, log);
    if (!ok)
        m_document->Clear();
    return ok;
}

bool DistinguishedName::toDnString(XString &out, LogBase &log)
{
    if (!m_document)
        return false;
    LogContextExitor ctx(log, "toDnString");
    ClsXml *root = m_document->GetRoot();
    if (!root)
        return false;
    bool ok = true;
    if (root->getNumChildren() == 0) {
        log.logError("Nothing in DistinguishedName");
        ok = false;
    } else {
        root->moveToChild(0);
        for (int n = 0; n < kMaxRenderedRdns; ++n) {
            ok = ZandrelX509::appendRdn(*root, true, out, log) && ok;
            if (!root->NextSibling2())
                break;
        }
    }
    ClsBase::releaseIfValid(root);
    return ok;
}

bool DistinguishedName::getXml(StringBuffer &out, LogBase &log)
{
    return m_document && m_document->getXml(false, out, log);
}

ClsXml *DistinguishedName::findAttrValueNode(const char *oid, LogBase &log)
{
    if (!m_document || !oid)
        return nullptr;
    if (log.m_verboseLogging) {
        StringBuffer xml;
        getXml(xml, log);
        log.logData("dnXml", xml.getString());
    }
    ClsXml *h = m_document->GetRoot();
    if (!h)
        return nullptr;
    StringBuffer path("/C/oid,");
    path.append(oid);
    path.append("|$");
    XString ignored;
    LogNull quiet;
    if (!h->zandrelPath(path.getString(), ignored, quiet)) {
        ClsBase::releaseIfValid(h);
        return nullptr;
    }
    if (log.m_verboseLogging)
        log.logInfo("Found oid.");
    if (!h->NextSibling2()) {
        log.logError("OID does not have a sibling.");
        ClsBase::releaseIfValid(h);
        return nullptr;
    }
    return h;
}

bool DistinguishedName::getAttrValue(const char *oid, StringBuffer &out, LogBase &log)
{
    out.clear();
    ClsXml *v = findAttrValueNode(oid, log);
    if (!v)
        return false;
    const char *c = v->getContentPtr();
    out.append(c ? c : "");
    ClsBase::releaseIfValid(v);
    return true;
}

bool DistinguishedName::removeAttr(const char *oid, LogBase &log)
{
    ClsXml *v = findAttrValueNode(oid, log);
    if (!v)
        return m_document != nullptr;
    bool ok = false;
    if (!v->moveToParent() || !v->tagEquals("sequence"))
        log.logError("Expected sequence when removing DN field.");
    else if (!v->moveToParent() || !v->tagEquals("set"))
        log.logError("Expected set when removing DN field.");
    else {
        v->RemoveFromTree();
        ok = true;
    }
    ClsBase::releaseIfValid(v);
    return ok;
}

bool DistinguishedName::setAttr(const char *oid, const char *stringTag, const char *value, LogBase &log)
{
    if (!m_document)
        return false;
    if (!oid) {
        log.logError("NULL oid.");
        return false;
    }
    const char *tag = stringTag ? stringTag : "utf8";
    StringBuffer trimmed(value ? value : "");
    trimmed.trimWhitespace();
    if (trimmed.getSize() == 0)
        return removeAttr(oid, log);
    if (ClsXml *v = findAttrValueNode(oid, log)) {
        const bool ok = v->setContent(value) && v->setTag(tag);
        ClsBase::releaseIfValid(v);
        return ok;
    }
    ClsXml *root = m_document->GetRoot();
    if (!root)
        return false;
    bool ok = false;
    if (ClsXml *set = root->newChild("set", "", &log)) {
        if (ClsXml *seq = set->newChild("sequence", "", &log)) {
            ClsXml *o = seq->newChild("oid", oid, &log);
            ClsXml *val = seq->newChild(tag, value, &log);
            ok = o && val;
            ClsBase::releaseIfValid(o);
            ClsBase::releaseIfValid(val);
            ClsBase::releaseIfValid(seq);
        }
        ClsBase::releaseIfValid(set);
    }
    ClsBase::releaseIfValid(root);
    return ok;
}
