// The reader of the XML form of ASN.1: an element tree back into Asn1 nodes.
#include <cstdlib>
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/asn1/Asn1.h"
#include "xml/ClsXml.h"

namespace {

// The order must match kNames in kindOf, which casts the index of the name straight to Kind: "set"
// is at index 15, and so is Set. A new kind goes into both lists at the same place, before None.
enum class Kind { Sequence, Null, Bool, Int, Bits, Octets, Oid, Ia5, T61, Numeric, Visible, Printable, Utf8,
                  UtcTime, Context, Set, Universal, None };

Kind kindOf(const char *tag)
{
    static const char *const kNames[] = {"sequence", "null", "bool", "int", "bits", "octets", "oid", "ia5",
                                         "t61", "numeric", "visible", "printable", "utf8", "utctime",
                                         "contextSpecific", "set", "universal"};
    for (int i = 0; i < int(sizeof kNames / sizeof kNames[0]); ++i)
        if (std::strcmp(tag, kNames[i]) == 0)
            return Kind(i);
    return Kind::None;
}

// Gives -1 when the attribute is absent. Callers reject every negative value, so an explicit
// negative number is treated like a missing one.
int attrInt(ClsXml &e, const char *name)
{
    StringBuffer v;
    if (!e.getAttrValue(name, v))
        return -1;
    return v.intValue();
}

bool attrIs(ClsXml &e, const char *name, const char *value)
{
    StringBuffer v;
    return e.getAttrValue(name, v) && v.equals(value);
}

// Never returns null, so callers can pass the result to strlen or atoi directly.
const char *contentOf(ClsXml &e)
{
    const char *c = e.getContentPtr();
    return c ? c : "";
}

bool base64Content(ClsXml &e, DataBuffer &out)
{
    return out.appendEncoded(contentOf(e), "base64");
}

// The children of e appended to node; those that do not convert are dropped.
Asn1 *withChildElements(Asn1 *node, ClsXml &e, LogBase &log)
{
    if (!node)
        return nullptr;
    const int32_t n = e.getNumChildren();
    for (int32_t i = 0; i < n; ++i) {
        ClsXml *child = e.getChild(i);
        if (!child)
            continue;
        // The reference that xmlToAsn returns is handed on to the parent and not released here,
        // unlike the one on the XML child. The recursion goes as deep as the elements are nested.
        if (Asn1 *sub = Asn1::xmlToAsn(*child, log))
            node->appendSubItem(sub);
        ClsBase::releaseIfValid(child);
    }
    return node;
}

// The tag and the filter must be a matching pair; nothing here checks that they belong together.
Asn1 *reducedString(uint32_t tag, const char *text, bool (*reduce)(const char *, StringBuffer &))
{
    StringBuffer reduced;
    reduce(text, reduced);
    return Asn1::newString(tag, reduced.getString());
}

// Empty or undecodable hex gives null, and withChildElements then drops the element.
Asn1 *integerFromHex(const char *hex)
{
    DataBuffer bytes;
    const uint32_t n = uint32_t(std::strlen(hex));
    if (n == 0 || !StringBuffer::decodeHexText(hex, n, bytes) || bytes.getSize() == 0)
        return nullptr;
    // The text is an unsigned magnitude.
    if (bytes.getData()[0] & 0x80) {
        // The added zero byte has a clear top bit, so newIntegerFromBytes does not pad a second
        // time: hex FF ends up as 00 FF.
        DataBuffer padded;
        padded.appendChar(0);
        padded.append(bytes.getData(), bytes.getSize());
        return Asn1::newIntegerFromBytes(padded.getData(), padded.getSize());
    }
    return Asn1::newIntegerFromBytes(bytes.getData(), bytes.getSize());
}

Asn1 *bitsFrom(ClsXml &e, LogBase &log)
{
    const int bits = attrInt(e, "n");
    if (bits < 0) {
        log.logError("XML is missing the 'n' attribute that specifies the number of bits in an ASN.1 bitstring.");
        return nullptr;
    }
    DataBuffer bytes;
    const char *hex = contentOf(e);
    StringBuffer::decodeHexText(hex, uint32_t(std::strlen(hex)), bytes);
    return Asn1::newBitString(bytes.getData(), bytes.getSize());
}

// Only constructed="1" reads child elements; with any other value, or none, the text is taken as
// base64 content. A missing or negative tag gives null.
Asn1 *contextFrom(ClsXml &e, LogBase &log)
{
    const int tag = attrInt(e, "tag");
    if (tag < 0)
        return nullptr;
    if (attrIs(e, "constructed", "1"))
        return withChildElements(Asn1::newContextConstructed(uint32_t(tag)), e, log);
    DataBuffer *content = DataBuffer::createNew();
    if (!content)
        return nullptr;
    content->setSecure(true);
    base64Content(e, *content);
    // Ownership of content passes on here even if the call fails, so there is nothing to clean up.
    return Asn1::newContextPrimitive(uint32_t(tag), content);
}

// Serves universal nodes given by tag number instead of by element name; a missing or negative
// number gives null.
Asn1 *universalFrom(ClsXml &e)
{
    const int tag = attrInt(e, "tag");
    if (tag < 0)
        return nullptr;
    DataBuffer content;
    base64Content(e, content);
    return Asn1::newUniversal(uint32_t(tag), !attrIs(e, "constructed", "1"), content.getData(), content.getSize());
}

} // namespace

// Picks the builder by element name, which is case-sensitive. Sequence, set and constructed
// context elements come back here for each child through withChildElements. The caller owns the
// reference returned; null means an unknown name or content that could not be converted.
Asn1 *Asn1::xmlToAsn(ClsXml &e, LogBase &log)
{
    const char *tag = e.peekTag();
    if (!tag)
        return nullptr;
    switch (kindOf(tag)) {
    case Kind::Sequence: return withChildElements(newSequence(), e, log);
    case Kind::Set: return withChildElements(newSet(), e, log);
    case Kind::Null: return newNull();
    // The text is read as a number: 1 gives true, while 0, empty or non-numeric text gives false.
    case Kind::Bool: return newBoolean(std::atoi(contentOf(e)) != 0);
    case Kind::Int: return integerFromHex(contentOf(e));
    case Kind::Bits: return bitsFrom(e, log);
    case Kind::Octets: {
        DataBuffer bytes;
        base64Content(e, bytes);
        return newOctetString(bytes.getData(), bytes.getSize());
    }
    case Kind::Oid: return newOid(contentOf(e));
    case Kind::Ia5: return reducedString(22, contentOf(e), toIa5Text);
    case Kind::T61: return reducedString(20, contentOf(e), toT61Text);
    case Kind::Numeric: return reducedString(18, contentOf(e), toNumericText);
    case Kind::Visible: return reducedString(26, contentOf(e), toVisibleText);
    case Kind::Printable: return reducedString(19, contentOf(e), toPrintableText);
    case Kind::Utf8: return newString(12, contentOf(e));
    // Through newUtcTime, an element with no text, or with four characters or fewer, takes the
    // current time.
    case Kind::UtcTime: return newUtcTime(contentOf(e));
    case Kind::Context: return contextFrom(e, log);
    case Kind::Universal: return universalFrom(e);
    case Kind::None: break;
    }
    return nullptr;
}

Asn1 *Asn1::xmlTextToAsn(const StringBuffer &xml, LogBase &log)
{
    ClsXml *doc = ClsXml::create();
    if (!doc)
        return nullptr;
    Asn1 *node = doc->loadXml(xml, true, log) ? xmlToAsn(*doc, log) : nullptr;
    // The document can go before the node is used, because the nodes hold their own copies of the
    // content.
    ClsBase::releaseIfValid(doc);
    return node;
}
