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

// An OID child at the end of a path of child indexes, or null.
Asn1 *oidAt(Asn1 *node, std::initializer_list<int> path)
{
    for (int i : path) {
        node = node ? node->getSubItem(i) : nullptr;
    }
    return node && node->isOid() ? node : nullptr;
}

int hashIdOf(Asn1 *oid, const char *tag, LogBase &log)
{
    StringBuffer text;
    oid->getOidString(text);
    log.logDataSb(tag, text);
    const int id = _zdHash::hashIdFromOid(text);
    return id == kHashInvalid ? kHashSha1 : id;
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

bool Asn1::parseRsaSsaPssParams(Asn1 *algId, int &hashId, int &mgfHashId, int &saltLen, LogBase &log)
{
    LogContextExitor ctx(log, "parseRsaSsaPssParams");
    hashId = mgfHashId = saltLen = 0;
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
    if (!params)
        return false;
    Asn1 *hash = oidAt(params, {0, 0, 0});
    if (!hash)
        return false;
    hashId = hashIdOf(hash, "rsaSsaPssHashAlgOid", log);
    Asn1 *mgfHash = oidAt(params, {1, 0, 1, 0});
    if (!mgfHash)
        return false;
    mgfHashId = hashIdOf(mgfHash, "rsaSsaPssMaskGenAlgOid", log);
    saltLen = 32;
    Asn1 *salt = params->getSubItem(2);
    if (salt && salt->getSubItem(0)) {
        saltLen = salt->getSubItem(0)->getIntValue();
        log.logDataLong("saltLen", saltLen);
    }
    return true;
}
