// The writer of the XML form of ASN.1: one element per value, no whitespace.
#include "pki/asn1/AsnItem.h"

#include <cstring>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/asn1/Der.h"
#include "xml/XmlEscape.h"

namespace {

constexpr uint32_t kOutsideThreshold = 256;

// Base64 in lines of lineChars characters (a multiple of 4) joined by CRLF.
void appendBase64Lines(StringBuffer &out, const unsigned char *p, uint32_t n, uint32_t lineChars)
{
    const uint32_t chunk = lineChars / 4 * 3;
    for (uint32_t off = 0; off < n; off += chunk) {
        if (off)
            out.appendChar2('\r', '\n');
        out.appendBase64(p + off, n - off < chunk ? n - off : chunk);
    }
}

// Content bigger than the threshold goes to the outside list; its index is written instead.
bool moveOutside(const AsnItem &item, ExtPtrArray *outside, bool takeContent, StringBuffer &out)
{
    if (!outside || item.getCount() <= kOutsideThreshold)
        return false;
    auto *db = new (std::nothrow) DataBuffer();
    if (!db)
        return false;
    if (takeContent)
        const_cast<AsnItem &>(item).moveContentTo(*db);
    else
        db->append(item.getBytes(), item.getCount());
    out.appendUint32(uint32_t(outside->getSize()));
    outside->appendObject(db);
    return true;
}

// Text of the string types and UTCTime, escaped so that any value reads back.
void appendTextElement(StringBuffer &out, const char *tag, const char *p, uint32_t n)
{
    out.appendChar('<');
    out.append(tag);
    out.appendChar('>');
    xmlescape::appendEscaped(out, p, n, false);
    out.append("</");
    out.append(tag);
    out.appendChar('>');
}

void appendBits(const AsnItem &item, StringBuffer &out)
{
    const uint32_t bits = item.isConstructed() ? 0 : item.getCount();
    out.append("<bits n=\"");
    out.appendUint32(bits);
    if (bits == 0) {
        out.append("\" />");
        return;
    }
    out.append("\">");
    DataBuffer packed;
    Der::bitsToBytes(item.getBytes(), bits, packed);
    out.appendHexData(packed.getData(), packed.getSize(), false);
    out.append("</bits>");
}

void appendUtf8Units(const AsnItem &item, StringBuffer &out)
{
    XString text;
    text.setFromUtf16N(static_cast<const char16_t *>(item.getData()), item.getCount());
    const char *utf8 = text.getUtf8();
    appendTextElement(out, "utf8", utf8, uint32_t(std::strlen(utf8)));
}

void appendT61(const AsnItem &item, StringBuffer &out)
{
    StringBuffer text;
    text.appendN(item.getBytes(), item.getCount());
    text.ansiToUtf8();
    appendTextElement(out, "t61", text.getString(), text.getSize());
}

} // namespace

void AsnItem::toXmlTagged(StringBuffer &out, ExtPtrArray *outside, bool takeContent) const
{
    static const char *const kClassNames[4] = {"universal", "application", "contextSpecific", "private"};
    const char *name = kClassNames[m_class & 3];
    out.appendChar('<');
    out.append(name);
    out.append(" tag=\"");
    out.appendUint32(m_tag);
    out.append(m_constructed ? "\" constructed=\"1\"" : "\" constructed=\"0\"");
    ExtPtrArray *children = getChildren();
    if (m_constructed ? !children : (m_count == 0 || !m_data)) {
        out.append(" />");
        return;
    }
    if (!m_constructed && outside && m_count > kOutsideThreshold) {
        out.append(" src=\"ext\">");
        moveOutside(*this, outside, takeContent, out);
    } else {
        out.appendChar('>');
        if (m_constructed)
            for (int i = 0; i < children->getSize(); ++i)
                static_cast<AsnItem *>(children->elementAt(i))->toXml(out, outside, takeContent);
        else
            appendBase64Lines(out, getBytes(), m_count, 80);
    }
    out.append("</");
    out.append(name);
    out.appendChar('>');
}

void AsnItem::toXml(StringBuffer &out, ExtPtrArray *outside, bool takeContent) const
{
    if (m_class != 0) {
        toXmlTagged(out, outside, takeContent);
        return;
    }
    const bool stringTag = m_tag == 12 || m_tag == 19 || m_tag == 20 || m_tag == 22 || m_tag == 23;
    if (m_constructed && stringTag) {
        static const char *const kEmpty[] = {"<utf8></utf8>", "<printable></printable>", "<t61></t61>",
                                             "<ia5></ia5>", "<utctime></utctime>"};
        out.append(kEmpty[m_tag == 12 ? 0 : m_tag == 19 ? 1 : m_tag == 20 ? 2 : m_tag == 22 ? 3 : 4]);
        return;
    }
    switch (m_tag) {
    case 16:
    case 17: {
        const char *name = m_tag == 16 ? "sequence" : "set";
        out.appendChar('<');
        out.append(name);
        out.appendChar('>');
        if (ExtPtrArray *children = getChildren())
            for (int i = 0; i < children->getSize(); ++i)
                static_cast<AsnItem *>(children->elementAt(i))->toXml(out, outside, takeContent);
        out.append("</");
        out.append(name);
        out.appendChar('>');
        return;
    }
    case 5: out.append("<null />"); return;
    case 1: out.append(getBool() ? "<bool>1</bool>" : "<bool>0</bool>"); return;
    case 2:
        out.append("<int>");
        if (m_count && m_data)
            out.appendHexData(m_data, m_count, false);
        else
            out.append("00");
        out.append("</int>");
        return;
    case 3: appendBits(*this, out); return;
    case 4:
        if (m_constructed)
            break;
        out.append(outside && m_count > kOutsideThreshold ? "<octets src=\"ext\">" : "<octets>");
        if (!moveOutside(*this, outside, takeContent, out))
            appendBase64Lines(out, getBytes(), m_count, 512);
        out.append("</octets>");
        return;
    case 6:
    case 13: {
        StringBuffer dotted;
        getOidText(dotted);
        appendTextElement(out, m_tag == 6 ? "oid" : "relativeOid", dotted.getString(), dotted.getSize());
        return;
    }
    case 12: appendUtf8Units(*this, out); return;
    case 19: appendTextElement(out, "printable", reinterpret_cast<const char *>(getBytes()), m_count); return;
    case 20: appendT61(*this, out); return;
    case 22: appendTextElement(out, "ia5", reinterpret_cast<const char *>(getBytes()), m_count); return;
    case 23: appendTextElement(out, "utctime", reinterpret_cast<const char *>(getBytes()), m_count); return;
    default: break;
    }
    toXmlTagged(out, outside, takeContent);
}
