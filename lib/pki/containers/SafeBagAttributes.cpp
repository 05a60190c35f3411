/*
 * Moves the attributes of one PKCS#12 bag between the object's fields, an ASN.1 SET and the text
 * block in front of a PEM body. setBagAttributes cuts such a block into lines and passes names and
 * values to setBagAttribute, which fills the friendly name and local key id or has addAttr build
 * an XML snippet. addSafeBagAttrsToAsn and exportPemBagAttributes parse those snippets again, so a
 * change to the XML shape in addAttr must be matched in both. The exported names are ones that
 * setBagAttribute accepts.
 */
#include "pki/containers/SafeBagAttributes.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/asn1/Asn1.h"
#include "text/EncodingConvert.h"
#include "xml/ClsXml.h"

namespace {

constexpr const char *kFriendlyName = "1.2.840.113549.1.9.20";
constexpr const char *kLocalKeyId = "1.2.840.113549.1.9.21";
constexpr const char *kCspName = "1.3.6.1.4.1.311.17.1";
constexpr const char *kLocalKeySet = "1.3.6.1.4.1.311.17.2";

// SEQUENCE { OID, SET { value } }; takes the value's reference.
Asn1 *attribute(const char *oid, Asn1 *value)
{
    Asn1 *seq = Asn1::newSequence();
    Asn1 *set = Asn1::newSet();
    // If one of the three nodes could not be made, the others are released here, value included,
    // so the caller has nothing to free.
    if (!seq || !set || !value) {
        for (Asn1 *n : {seq, set, value})
            if (n)
                n->release();
        return nullptr;
    }
    set->appendSubItem(value);
    seq->appendSubItem(Asn1::newOid(oid));
    seq->appendSubItem(set);
    return seq;
}

void appendSpacedHex(const DataBuffer &bytes, StringBuffer &out)
{
    // The space comes before each byte, so the bytes 01 23 give " 01 23" and can directly follow
    // the colon of a line.
    for (uint32_t i = 0; i < bytes.getSize(); ++i) {
        out.appendChar(' ');
        out.appendHex(bytes.getData()[i], false, 2);
    }
}

} // namespace

SafeBagAttributes::SafeBagAttributes() { furtherAttributes.setOwnsItems(true); }

SafeBagAttributes *SafeBagAttributes::create() { return new (std::nothrow) SafeBagAttributes(); }

void SafeBagAttributes::clear()
{
    friendlyName.clear();
    localKeyId.clearData();
    furtherAttributes.removeAllObjects();
}

bool SafeBagAttributes::copyFrom(const SafeBagAttributes &other)
{
    // Copying onto itself must stop here, because clear() below would empty the source as well.
    if (&other == this)
        return true;
    clear();
    bool ok = friendlyName.append(other.friendlyName.getString()) &&
              localKeyId.append(other.localKeyId.getData(), other.localKeyId.getSize());
    for (int32_t i = 0; ok && i < other.furtherAttributes.getSize(); ++i)
        ok = furtherAttributes.appendNewSb(other.furtherAttributes.sbAt(i)->getString());
    return ok;
}

bool SafeBagAttributes::hasAny() const
{
    return furtherAttributes.getSize() > 0 || friendlyName.getSize() > 0 || localKeyId.getSize() > 0;
}

bool SafeBagAttributes::addSafeBagAttrsToAsn(Asn1 *set, LogBase &log)
{
    if (!set)
        return false;
    // Empty fields add nothing. A failure further down returns false but leaves the attributes
    // already appended in the set.
    if (friendlyName.getSize()) {
        Asn1 *a = attribute(kFriendlyName, Asn1::newBmpString(friendlyName.getString()));
        if (!a)
            return false;
        set->appendSubItem(a);
    }
    if (localKeyId.getSize()) {
        Asn1 *a = attribute(kLocalKeyId, Asn1::newOctetString(localKeyId.getData(), localKeyId.getSize()));
        if (!a)
            return false;
        set->appendSubItem(a);
    }
    for (int32_t i = 0; i < furtherAttributes.getSize(); ++i) {
        const StringBuffer *xml = furtherAttributes.sbAt(i);
        if (log.m_verboseLogging)
            log.logData("bagAttrXml", xml->getString());
        // A snippet that does not parse into ASN.1 is left out without a parser message, and the
        // result stays true.
        LogNull quiet;
        if (Asn1 *node = Asn1::xmlTextToAsn(*xml, quiet))
            set->appendSubItem(node);
    }
    return true;
}

bool SafeBagAttributes::setBagAttributes(const char *pemText, LogBase &log)
{
    if (!pemText)
        return true;
    // Only the first line is compared, trimmed and in lower case, so the heading passes with
    // trailing blanks and with CRLF, LF or no line end.
    const char *eol = std::strpbrk(pemText, "\r\n");
    StringBuffer first;
    first.appendN(pemText, eol ? uint32_t(eol - pemText) : uint32_t(std::strlen(pemText)));
    first.trimWhitespace();
    first.toLowerCase();
    if (!first.equals("bag attributes"))
        return false;
    const char *p = eol ? eol : pemText + std::strlen(pemText);
    while (*p == '\r' || *p == '\n')
        ++p;
    if (!*p)
        return true;
    StringBuffer rest(p);
    // The dashes of the PEM header line bound the attribute text; text without them is refused
    // before a field has changed.
    const char *dashes = std::strstr(rest.getString(), "---");
    if (!dashes)
        return false;
    const char *stop = dashes;
    // Lines from such a marker on are not bag attributes. The markers are tried in the listed
    // order and the first one found ends the search; it shortens the text only when it stands
    // before the dashes.
    for (const char *marker : {"Key Attributes", "subject=/", "issuer=/"}) {
        const int32_t at = rest.indexOfNoCase(marker);
        if (at >= 0) {
            const char *m = rest.getString() + at;
            if (m < dashes)
                stop = m;
            break;
        }
    }
    StringBuffer lines;
    lines.appendN(rest.getString(), uint32_t(stop - rest.getString()));
    if (log.m_verboseLogging)
        log.logData("bagAttributeLines", lines.getString());
    ExtPtrArraySb parts;
    parts.setOwnsItems(true);
    lines.split(parts, '\n', false, false);
    for (int32_t i = 0; i < parts.getSize(); ++i) {
        StringBuffer line(parts.sbAt(i)->getString());
        line.trimWhitespace();
        StringBuffer name, value;
        // The split is at the first colon, so later colons stay in the value. A line without a
        // colon is passed over.
        if (!line.splitAtFirstChar(':', name, value))
            continue;
        if (log.m_verboseLogging)
            log.logData("bagAttrLine", line.getString());
        // The result is not looked at, so an unknown name is logged and the following lines are
        // still read.
        setBagAttribute(name.getString(), value.getString(), log);
    }
    return true;
}

bool SafeBagAttributes::setBagAttribute(const char *name, const char *value, LogBase &log)
{
    StringBuffer n(name ? name : "");
    n.trimWhitespace();
    const char *v = value ? value : "";
    if (n.equalsIgnoreCase("localKeyID")) {
        // Blanks between the bytes go first: "01 00 00 00" becomes 01000000 and decodes to four
        // bytes. The old id is dropped before decoding, so bad hex does not preserve it.
        StringBuffer hex(v);
        hex.removeChar(' ');
        localKeyId.clearData();
        return StringBuffer::decodeHexText(hex.getString(), hex.getSize(), localKeyId);
    }
    if (n.equalsIgnoreCase("friendlyName")) {
        friendlyName.setString(v);
        friendlyName.trimWhitespace();
        return true;
    }
    if (n.equalsIgnoreCase("Microsoft CSP Name")) {
        // The value is text here, while addBmpStringAttr takes hex. It is converted from UTF-8
        // (65001) to UTF-16BE (1201), the form a BMPString holds, so AB becomes 00410042.
        DataBuffer be;
        LogNull quiet;
        EncodingConvert conv;
        conv.EncConvert(65001, 1201, v, uint32_t(std::strlen(v)), be, quiet);
        StringBuffer hex;
        hex.appendHexData(be.getData(), be.getSize(), false);
        return addBmpStringAttr(kCspName, hex.getString(), log);
    }
    if (n.equalsIgnoreCase("Microsoft Local Key set"))
        return addOctetsAttr(kLocalKeySet, v, log);
    if (std::strchr(n.getString(), '.'))
        return addOctetsAttr(n.getString(), v, log);
    log.logError("Unrecognized bag attribute.");
    log.logData("bagAttrName", n.getString());
    return false;
}

bool SafeBagAttributes::addAttr(const char *oid, const char *hex, bool bmp, LogBase &log)
{
    StringBuffer value(hex ? hex : "");
    value.trimWhitespace();
    StringBuffer xml("<sequence><oid>");
    xml.append(oid);
    xml.append("</oid>");
    // An empty value and the "No Values" text that the export writes for an empty set both give an
    // empty SET.
    if (value.getSize() == 0 || value.equalsIgnoreCase("<No Values>")) {
        xml.append("<set /></sequence>");
    } else {
        value.removeChar(' ');
        DataBuffer bytes;
        StringBuffer::decodeHexText(value.getString(), value.getSize(), bytes);
        // Universal tag 30 is BMPString. With bmp false and the hex 04 05, the set holds an octets
        // element with the text BAU=, the base64 of the two bytes.
        xml.append(bmp ? "<set><universal tag=\"30\" constructed=\"0\">" : "<set><octets>");
        xml.appendBase64(bytes.getData(), bytes.getSize());
        xml.append(bmp ? "</universal></set></sequence>" : "</octets></set></sequence>");
    }
    if (log.m_verboseLogging)
        log.logData("bagAttrXmlSnippet", xml.getString());
    return furtherAttributes.appendNewSb(xml.getString());
}

bool SafeBagAttributes::addBmpStringAttr(const char *oid, const char *hex, LogBase &log)
{
    return addAttr(oid, hex, true, log);
}

bool SafeBagAttributes::addOctetsAttr(const char *oid, const char *hex, LogBase &log)
{
    return addAttr(oid, hex, false, log);
}

void SafeBagAttributes::attrDisplayName(StringBuffer &oid)
{
    if (oid.equals(kLocalKeySet))
        oid.setString("Microsoft Local Key set");
    else if (oid.equals(kCspName))
        oid.setString("Microsoft CSP Name");
}

void SafeBagAttributes::formatAttrValue(const char *oid, const DataBuffer &value, StringBuffer &out)
{
    // The test needs the dotted OID, not the display name; values of other OIDs are shown as
    // spaced hex.
    if (std::strcmp(oid, kCspName) != 0) {
        appendSpacedHex(value, out);
        return;
    }
    DataBuffer utf8;
    LogNull quiet;
    EncodingConvert conv;
    conv.EncConvert(1201, 65001, value.getData(), value.getSize(), utf8, quiet);
    out.appendChar(' ');
    out.appendN(utf8.getData(), utf8.getSize());
}

bool SafeBagAttributes::exportPemBagAttributes(StringBuffer &out, LogBase &log)
{
    if (!hasAny())
        return true;
    out.append("Bag Attributes\r\n");
    if (localKeyId.getSize()) {
        out.append("    localKeyID:");
        appendSpacedHex(localKeyId, out);
        out.append("\r\n");
    }
    if (friendlyName.getSize()) {
        // This trims the stored field itself, so an export can change the object.
        friendlyName.trimWhitespace();
        out.append("    friendlyName: ");
        out.append(friendlyName.getString());
        out.append("\r\n");
    }
    for (int32_t i = 0; i < furtherAttributes.getSize(); ++i) {
        const StringBuffer *xml = furtherAttributes.sbAt(i);
        ClsXml *doc = ClsXml::create();
        LogNull quiet;
        if (!doc || !doc->loadXml(*xml, true, quiet)) {
            ClsBase::releaseIfValid(doc);
            return false;
        }
        const char *first = doc->getChildTagAt(0), *second = doc->getChildTagAt(1);
        // The shape must be the one addAttr builds: a sequence with oid first and set second. An
        // entry of another shape is logged and skipped, whereas XML that does not load ends the
        // export with false.
        if (!doc->tagEquals("sequence") || !first || std::strcmp(first, "oid") || !second || std::strcmp(second, "set")) {
            log.logError("Invalid bag attribute XML.");
            log.logData("bagAttrXml", xml->getString());
            ClsBase::releaseIfValid(doc);
            continue;
        }
        StringBuffer oid(doc->getChildContentAt(0));
        oid.trimWhitespace();
        if (oid.getSize()) {
            // The display name goes into a copy because formatAttrValue below still needs the
            // dotted OID.
            StringBuffer shown(oid.getString());
            attrDisplayName(shown);
            out.append("    ");
            out.append(shown.getString());
            out.appendChar(':');
            DataBuffer value;
            // After the move doc stands on the set, so child 0 is its first value; further values
            // in the set are not written.
            if (doc->moveToChild(1)) {
                const char *b64 = doc->getChildContentAt(0);
                value.appendEncoded(b64 ? b64 : "", "base64");
            }
            if (value.getSize() == 0)
                out.append(" <No Values>");
            else
                formatAttrValue(oid.getString(), value, out);
            out.append("\r\n");
        }
        ClsBase::releaseIfValid(doc);
    }
    return true;
}
