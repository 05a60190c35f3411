// An X.501 Name: its text form (short names, "=", values, RDNs joined by
// ", "), the attribute table of short names and OIDs, and a small editable
// name held as a tree of the XML form of ASN.1.
#pragma once

#include "core/objects/ZandrelObject.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class Asn1;
class ClsXml;
class DataBuffer;
class LogBase;
class XString;

class DistinguishedName {
public:
    DistinguishedName();
    // Shares doc (one reference added); null makes a new empty document.
    explicit DistinguishedName(ClsXml *doc);
    virtual ~DistinguishedName();
    DistinguishedName(const DistinguishedName &) = delete;
    DistinguishedName &operator=(const DistinguishedName &) = delete;

    // --- Text form (no object state) ---
    // The short name written for an OID, or null when the table has none.
    static const char *shortNameForOid(const char *oid);
    // The OID of a short name accepted in text, or null.
    static const char *oidForShortName(const char *name);
    // The text of a "universal" value element: BMPString and UniversalString
    // from their code units, other types as their bytes.
    static void appendUniversalText(ClsXml &value, StringBuffer &out);
    // Never null but when memory runs out; unrecognised parts are left out.
    static Asn1 *dnStringToAsn(const char *text, LogBase &log);
    static bool dnStringToDer(const char *text, DataBuffer &out, LogBase &log);
    static bool getDnStringPart(const char *text, const char *shortName, StringBuffer &out, LogBase &log);
    static bool stripAttrNames(XString &text, XString &out);

    // --- The editable name ---
    bool loadDer(const DataBuffer &der, LogBase &log);
    bool toDnString(XString &out, LogBase &log);
    bool getXml(StringBuffer &out, LogBase &log);
    // A new handle on the value element, or null; the caller releases it.
    ClsXml *findAttrValueNode(const char *oid, LogBase &log);
    bool getAttrValue(const char *oid, StringBuffer &out, LogBase &log);
    bool setAttr(const char *oid, const char *stringTag, const char *value, LogBase &log);
    bool removeAttr(const char *oid, LogBase &log);

private:
    ClsXml *m_document;
};
