// Tag names, the text filters of the restricted string types, and the reader
// of RSASSA-PSS parameters.
#include "pki/asn1/Asn1.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "crypto/hash/HashRegistry.h"
#include "text/EncodingConvert.h"

namespace {

const char *const kTagNames[31] = {
    nullptr,          "boolean",         "integer",         "bitString",      "octets",         "null",
    "oid",            "objectDescriptor", "instanceOf",     "real",           "enumerated",     "embeddedPdv",
    "utf8String",     "relativeOid",     nullptr,           nullptr,          "sequence",       "set",
    "numericString",  "printableString", "t61String",       "videotexString", "ia5String",      "utcTime",
    "generalizedTime", "graphicString",  "visibleString",   "generalString",  "universalString", "characterString",
    "bmpString"};

// The text in the ANSI code page with every byte above 0x7F removed.
bool toSevenBitAnsi(const char *text, StringBuffer &out)
{
    out.clear();
    if (!text)
        return true;
    const uint32_t n = uint32_t(std::strlen(text));
    bool high = false;
    for (uint32_t i = 0; i < n && !high; ++i)
        high = (unsigned char)text[i] & 0x80;
    if (!high)
        return out.appendN(text, n);
    DataBuffer ansi;
    LogNull log;
    EncodingConvert conv;
    conv.EncConvert(65001, int32_t(PsdkWin32::ansiCodePage()), text, n, ansi, log);
    for (uint32_t i = 0; i < ansi.getSize(); ++i)
        if (!(ansi.getData()[i] & 0x80) && !out.appendChar(char(ansi.getData()[i])))
            return false;
    return true;
}

// The hash of an AlgorithmIdentifier SEQUENCE: its first child's OID, mapped
// and logged; 0 when the node has no OID or names a hash the registry lacks.
int hashIdOf(Asn1 *algId, const char *tag, LogBase &log)
{
    Asn1 *oid = algId && algId->isSequence() ? algId->getSubItem(0) : nullptr;
    StringBuffer text;
    if (!oid || !oid->isOid() || !oid->getOidString(text))
        return 0;
    log.logDataSb(tag, text);
    const int id = _zdHash::hashIdFromOid(text);
    // The registry answers SHA-1 for an OID it does not know.
    return id != kHashSha1 || text.equals("1.3.14.3.2.26") ? id : 0;
}

// The one child of a context-specific [tag] element of the parameters.
Asn1 *explicitField(Asn1 *field, uint32_t tag)
{
    if (!field || field->tagClass() != 2 || field->tagNumber() != tag || field->isPrimitive() ||
        field->numSubItems() != 1)
        return nullptr;
    return field->getSubItem(0);
}

} // namespace

void Asn1::getTagName(StringBuffer &out)
{
    out.clear();
    if (m_tag < 31 && kTagNames[m_tag]) {
        out.append(kTagNames[m_tag]);
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", m_tag);
    out.append(buf);
}

uint32_t Asn1::tagFromName(const char *name)
{
    if (!name)
        return 0;
    for (uint32_t tag = 30; tag > 0; --tag)
        if (kTagNames[tag] && strcasecmp(kTagNames[tag], name) == 0)
            return tag;
    return 0;
}

bool Asn1::toIa5Text(const char *text, StringBuffer &out) { return toSevenBitAnsi(text, out); }

bool Asn1::toVisibleText(const char *text, StringBuffer &out) { return toSevenBitAnsi(text, out); }

bool Asn1::toPrintableText(const char *text, StringBuffer &out) { return toSevenBitAnsi(text, out); }

bool Asn1::toNumericText(const char *text, StringBuffer &out)
{
    if (!toSevenBitAnsi(text, out))
        return false;
    out.keepDigitsAndSpaces();
    return true;
}

bool Asn1::toT61Text(const char *text, StringBuffer &out)
{
    out.clear();
    if (!text)
        return true;
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0)
        text += 3;
    DataBuffer t61;
    LogNull log;
    EncodingConvert conv;
    conv.convertToCharsetName(65001, "x-cp20261", reinterpret_cast<const unsigned char *>(text),
                              uint32_t(std::strlen(text)), t61, log);
    uint32_t n = t61.getSize();
    while (n > 0 && t61.getData()[n - 1] == 0)
        --n;
    return out.appendN(t61.getData(), n);
}

// RSASSA-PSS-params (RFC 4055): every field is optional, tagged [0] to [3] in
// that order; an absent field takes its default (SHA-1, MGF1 with SHA-1, a
// 20-byte salt, trailer 1).
bool Asn1::parseRsaSsaPssParams(Asn1 *algId, int &hashId, int &mgfHashId, int &saltLen, LogBase &log)
{
    LogContextExitor ctx(log, "parseRsaSsaPssParams");
    hashId = mgfHashId = kHashSha1;
    saltLen = 20;
    if (!algId)
        return false;
    Asn1 *oid = algId->getSubItem(0);
    StringBuffer text;
    if (!oid || !oid->getOidString(text) || !text.equals("1.2.840.113549.1.1.10")) {
        log.logError("Expected OID of 1.2.840.113549.1.1.10");
        log.logDataSb("oid", text);
        return false;
    }
    Asn1 *params = algId->getSubItem(1);
    if (!params || !params->isSequence() || params->isPrimitive())
        return false;
    const int n = params->numSubItems();
    int i = 0;
    if (Asn1 *hash = explicitField(params->getSubItem(i), 0)) {
        hashId = hashIdOf(hash, "rsaSsaPssHashAlgOid", log);
        ++i;
    }
    if (Asn1 *mgf = explicitField(params->getSubItem(i), 1)) {
        StringBuffer mgfOid;
        if (!mgf->isSequence() || !mgf->getSubItem(0) || !mgf->getSubItem(0)->getOidString(mgfOid) ||
            !mgfOid.equals("1.2.840.113549.1.1.8"))
            return false;
        mgfHashId = hashIdOf(mgf->getSubItem(1), "rsaSsaPssMaskGenAlgOid", log);
        ++i;
    }
    if (Asn1 *salt = explicitField(params->getSubItem(i), 2)) {
        if (!salt->isInteger() || salt->contentLength() > 2 || !salt->getInt(saltLen))
            return false;
        log.logDataLong("saltLen", saltLen);
        ++i;
    }
    if (Asn1 *trailer = explicitField(params->getSubItem(i), 3)) {
        int value = 0;
        if (!trailer->isInteger() || trailer->contentLength() != 1 || !trailer->getInt(value) || value != 1)
            return false;
        ++i;
    }
    // Anything left over, or a hash the registry does not have, is not a parameter set we can check.
    return i == n && hashId != 0 && mgfHashId != 0;
}
