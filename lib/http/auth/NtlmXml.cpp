// The XML renderings of the three NTLM messages, for inspection. Names in the
// messages come from the peer, so every text value is escaped and cleaned to
// characters that XML 1.0 allows.
#include "http/auth/ClsNtlm.h"

namespace {

// Length of the valid UTF-8 sequence at p (0 when it is not one); n > 0.
uint32_t utf8SequenceLength(const unsigned char *p, uint32_t n)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    uint32_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (len > n)
        return 0;
    for (uint32_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool notXmlChar = (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF;
    return overlong || notXmlChar ? 0 : len;
}

// Appends the text escaped; control characters and broken UTF-8 become U+FFFD.
void appendXmlValue(StringBuffer &xml, const StringBuffer &text)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text.getString());
    const uint32_t n = text.getSize();
    uint32_t runStart = 0;
    uint32_t i = 0;
    while (i < n) {
        const uint32_t len = utf8SequenceLength(p + i, n - i);
        const bool control = len == 1 && p[i] < 0x20 && p[i] != '\t' && p[i] != '\n' && p[i] != '\r';
        if (len && !control) {
            i += len;
            continue;
        }
        xml.appendXmlEscapedN(text.getString() + runStart, i - runStart);
        xml.append("\xEF\xBF\xBD");
        i += 1;
        runStart = i;
    }
    xml.appendXmlEscapedN(text.getString() + runStart, n - runStart);
}

void appendChild(StringBuffer &xml, const char *name, const StringBuffer &text)
{
    xml.append3("\t<", name, ">");
    appendXmlValue(xml, text);
    xml.append3("</", name, ">\r\n");
}

void appendTextChild(StringBuffer &xml, const char *name, XString &text) { appendChild(xml, name, text.getUtf8Sb()); }

void appendHexChild(StringBuffer &xml, const char *name, const DataBuffer &bytes)
{
    StringBuffer hex;
    hex.appendHexData(bytes.getData(), bytes.getSize(), false);
    appendChild(xml, name, hex);
}

void appendFlagChildren(StringBuffer &xml, uint32_t flags)
{
    StringBuffer hex;
    hex.appendHex(flags, true, 8);
    appendChild(xml, "flags", hex);
    StringBuffer letters;
    ClsNtlm::flagsToLetters(flags, letters);
    appendChild(xml, "flagChars", letters);
}

void openDocument(StringBuffer &xml, const char *root)
{
    xml.append("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n");
    xml.append3("<", root, ">\r\n");
}

void closeDocument(StringBuffer &xml, const char *root, XString &out)
{
    xml.append3("</", root, ">\r\n");
    out.setFromSbUtf8(xml);
}

} // namespace

bool ClsNtlm::type1ToXml(XString &text, XString &xml, LogBase &log)
{
    xml.clear();
    uint32_t flags = 0;
    XString domain, workstation;
    if (!parseType1(text, flags, domain, workstation, log))
        return false;
    StringBuffer doc;
    openDocument(doc, "ntmlType1");
    appendFlagChildren(doc, flags);
    appendTextChild(doc, "domain", domain);
    appendTextChild(doc, "workstation", workstation);
    closeDocument(doc, "ntmlType1", xml);
    return true;
}

bool ClsNtlm::type2ToXml(XString &text, XString &xml, LogBase &log)
{
    xml.clear();
    uint32_t flags = 0;
    XString targetName, nbComputer, nbDomain, dnsComputer, dnsDomain;
    DataBuffer serverChallenge;
    DataBuffer targetInfo;
    if (!parseType2(text, flags, targetName, nbComputer, nbDomain, dnsComputer, dnsDomain, serverChallenge,
                    targetInfo, log))
        return false;
    StringBuffer doc;
    openDocument(doc, "ntmlType2");
    appendFlagChildren(doc, flags);
    appendTextChild(doc, "targetName", targetName);
    appendTextChild(doc, "netBiosComputerName", nbComputer);
    appendTextChild(doc, "netBiosDomainName", nbDomain);
    appendTextChild(doc, "dnsComputerName", dnsComputer);
    appendTextChild(doc, "dnsDomainName", dnsDomain);
    appendHexChild(doc, "serverChallenge", serverChallenge);
    appendHexChild(doc, "targetInfo", targetInfo);
    closeDocument(doc, "ntmlType2", xml);
    return true;
}

bool ClsNtlm::type3ToXml(XString &text, XString &xml, LogBase &log)
{
    xml.clear();
    DataBuffer lmResponse;
    DataBuffer ntResponse;
    XString domain, userName, workstation;
    uint32_t flags = 0;
    if (!parseType3(text, lmResponse, ntResponse, domain, userName, workstation, flags, log))
        return false;
    StringBuffer doc;
    openDocument(doc, "ntmlType3");
    appendFlagChildren(doc, flags);
    appendTextChild(doc, "domain", domain);
    appendTextChild(doc, "username", userName);
    appendTextChild(doc, "workstation", workstation);
    appendHexChild(doc, "lmChallengeResponse", lmResponse);
    appendHexChild(doc, "ntChallengeResponse", ntResponse);
    closeDocument(doc, "ntmlType3", xml);
    return true;
}
