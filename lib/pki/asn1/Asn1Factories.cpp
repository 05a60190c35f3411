// The factories and setters that build Asn1 nodes of each type.
#include "pki/asn1/Asn1.h"

#include <cstdio>
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/bignum/ZandrelMp.h"
#include "os/time/ZandrelSysTime.h"
#include "pki/asn1/Oid.h"
#include "text/EncodingConvert.h"

// The node comes back with one reference that belongs to the caller, so error paths give it up
// with release().
Asn1 *Asn1::createNode(uint8_t tagClass, bool primitive, uint32_t tag)
{
    Asn1 *node = new (std::nothrow) Asn1();
    if (!node)
        return nullptr;
    node->m_class = tagClass;
    node->m_primitive = primitive ? 1 : 0;
    node->m_tag = tag;
    node->addRef();
    return node;
}

// Callers get either null or a node for which ensureChildren has already succeeded.
Asn1 *Asn1::newConstructed(uint8_t tagClass, uint32_t tag)
{
    Asn1 *node = createNode(tagClass, false, tag);
    if (node && !node->ensureChildren()) {
        node->release();
        return nullptr;
    }
    return node;
}

// The length decides where content lives: up to four bytes in m_inline, more in m_content, and
// readers choose by m_length in the same way. bytes must not point into this node's own content,
// which is wiped before the copy.
bool Asn1::setContentLocked(const unsigned char *bytes, uint32_t n)
{
    if (n && !bytes)
        return false;
    if (n <= 4) {
        if (m_content) {
            m_content->secureFreeData();
            ZandrelObject::deleteObject(m_content);
            m_content = nullptr;
        }
        // Clears all four bytes, so a shorter value leaves nothing of the previous one behind.
        std::memset(m_inline, 0, sizeof m_inline);
        if (n)
            std::memcpy(m_inline, bytes, n);
        m_length = n;
        return true;
    }
    if (!m_content) {
        m_content = DataBuffer::createNew();
        if (!m_content)
            return false;
    }
    m_content->setSecure(true);
    m_content->secureClear();
    if (!m_content->append(bytes, n))
        return false;
    // Set only once the bytes are stored; encoding compares it with the size of m_content.
    m_length = n;
    return true;
}

namespace {

// Takes over the reference to node: a null node passes through and a failed copy releases it. That
// lets factories wrap createNode directly without a check of their own.
Asn1 *withContent(Asn1 *node, const unsigned char *bytes, uint32_t n)
{
    if (node && !node->setContentBytes(bytes, n)) {
        node->release();
        return nullptr;
    }
    return node;
}

} // namespace

Asn1 *Asn1::newNull() { return createNode(0, true, 5); }

// DER allows only FF for true.
Asn1 *Asn1::newBoolean(bool value)
{
    const unsigned char b = value ? 0xFF : 0x00;
    return withContent(createNode(0, true, 1), &b, 1);
}

Asn1 *Asn1::newSequence() { return newConstructed(0, 16); }

Asn1 *Asn1::newSet() { return newConstructed(0, 17); }

Asn1 *Asn1::newContextConstructed(uint32_t tag) { return newConstructed(2, tag); }

// Owns content from the moment of the call, on failure too, so the caller must not touch it
// afterwards. It must be a heap object, since it may be deleted here. Null content gives an empty
// node.
Asn1 *Asn1::newContextPrimitive(uint32_t tag, DataBuffer *content)
{
    Asn1 *node = createNode(2, true, tag);
    if (!node) {
        if (content) {
            content->secureFreeData();
            ZandrelObject::deleteObject(content);
        }
        return nullptr;
    }
    if (!content) {
        content = DataBuffer::createNew();
        if (!content) {
            node->release();
            return nullptr;
        }
    }
    content->setSecure(true);
    // A block of five bytes or more is adopted without a copy. Shorter content has to move into
    // m_inline, because that is where readers look when m_length is 4 or less.
    if (content->getSize() > 4) {
        node->m_content = content;
        node->m_length = content->getSize();
        return node;
    }
    // No lock is needed, as nobody else has the node yet, and a copy this short allocates nothing.
    node->setContentLocked(content->getData(), content->getSize());
    content->secureFreeData();
    ZandrelObject::deleteObject(content);
    return node;
}

// Yields the shortest two's complement form: 0 gives 00, 128 gives 00 80, -128 gives 80 and -129
// gives FF 7F. A leading 00 or FF may go only when the next byte carries the same sign bit.
int Asn1::intToDerContent(int32_t value, unsigned char out[4])
{
    const uint32_t v = uint32_t(value);
    unsigned char be[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    // Drop leading bytes that only repeat the sign, keeping the sign bit right.
    int start = 0;
    // Stopping at 3 keeps at least one byte, which an INTEGER must have.
    while (start < 3) {
        const bool redundant = value < 0 ? (be[start] == 0xFF && (be[start + 1] & 0x80))
                                         : (be[start] == 0x00 && !(be[start + 1] & 0x80));
        if (!redundant)
            break;
        ++start;
    }
    const int n = 4 - start;
    std::memcpy(out, be + start, size_t(n));
    return n;
}

Asn1 *Asn1::newIntegerFromInt(int32_t value)
{
    Asn1 *node = createNode(0, true, 2);
    // The result can be ignored: at most four bytes are stored, and those fit inline.
    if (node)
        node->setInteger(value);
    return node;
}

// Takes an unsigned magnitude, most significant byte first. If the top bit is set, a zero byte
// goes in front so that the value does not read as negative: 80 becomes 00 80. Leading zeros in
// the input are kept, and empty input gives null.
Asn1 *Asn1::newIntegerFromBytes(const unsigned char *bytes, uint32_t n)
{
    if (!bytes || n == 0)
        return nullptr;
    if (bytes[0] < 0x80)
        return withContent(createNode(0, true, 2), bytes, n);
    DataBuffer padded;
    padded.setSecure(true);
    if (!padded.appendChar(0) || !padded.append(bytes, n))
        return nullptr;
    return withContent(createNode(0, true, 2), padded.getData(), padded.getSize());
}

Asn1 *Asn1::newIntegerFromMp(const mp_int &mp)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    if (!ZandrelMp::toUnsignedBin(mp, bytes))
        return nullptr;
    return newIntegerFromBytes(bytes.getData(), bytes.getSize());
}

Asn1 *Asn1::newOctetString(const unsigned char *bytes, uint32_t n)
{
    return withContent(createNode(0, true, 4), bytes, n);
}

Asn1 *Asn1::newBitString(const unsigned char *bytes, uint32_t n)
{
    Asn1 *node = createNode(0, true, 3);
    if (!node || n == 0)
        return node;
    DataBuffer content;
    content.setSecure(true);
    // The first content byte of a BIT STRING counts the unused bits at its end. It is 0 here, so
    // the string is made of whole bytes.
    if (!content.appendChar(0) || !content.append(bytes, n)) {
        node->release();
        return nullptr;
    }
    return withContent(node, content.getData(), content.getSize());
}

// bytes and n matter only for a primitive; a constructed node starts without children and ignores
// them.
Asn1 *Asn1::newUniversal(uint32_t tag, bool primitive, const unsigned char *bytes, uint32_t n)
{
    if (!primitive)
        return newConstructed(0, tag);
    return withContent(createNode(0, true, tag), bytes, n);
}

Asn1 *Asn1::newOid(const char *dotted)
{
    Asn1 *node = createNode(0, true, 6);
    if (node && !node->setOid(dotted)) {
        node->release();
        return nullptr;
    }
    return node;
}

// Stores the bytes as given, up to the terminator, without checking them against the character set
// of the tag; callers filter beforehand. Null text counts as empty.
Asn1 *Asn1::newString(uint32_t tag, const char *text)
{
    const char *t = text ? text : "";
    return withContent(createNode(0, true, tag), reinterpret_cast<const unsigned char *>(t),
                       uint32_t(std::strlen(t)));
}

Asn1 *Asn1::newBmpString(const char *utf8)
{
    const char *t = utf8 ? utf8 : "";
    // A leading UTF-8 byte-order mark is skipped so that it does not become a character of the
    // string.
    if (std::strncmp(t, "\xEF\xBB\xBF", 3) == 0)
        t += 3;
    DataBuffer be;
    LogNull log;
    EncodingConvert conv;
    conv.EncConvert(65001, 1201, t, uint32_t(std::strlen(t)), be, log);
    return withContent(createNode(0, true, 30), be.getData(), be.getSize());
}

Asn1 *Asn1::newUniversalString(XString &text)
{
    DataBuffer be;
    LogNull log;
    EncodingConvert conv;
    const char *t = text.getUtf8();
    conv.EncConvert(65001, 12001, t, uint32_t(std::strlen(t)), be, log);
    return withContent(createNode(0, true, 28), be.getData(), be.getSize());
}

Asn1 *Asn1::newUtcTimeNow()
{
    ZandrelSysTime now;
    now.setCurrentGmt();
    char text[16];
    // Each % 100 keeps its field to two digits, so the text is always 13 characters and fits the
    // buffer; the year 2031 is written as 31.
    std::snprintf(text, sizeof text, "%02u%02u%02u%02u%02u%02uZ", unsigned(now.year % 100), unsigned(now.month % 100),
                  unsigned(now.day % 100), unsigned(now.hour % 100), unsigned(now.minute % 100),
                  unsigned(now.second % 100));
    return newString(23, text);
}

// Text of four characters or fewer counts as no time given and yields the current time. Longer
// text is stored without a check of its format.
Asn1 *Asn1::newUtcTime(const char *text)
{
    if (!text || std::strlen(text) <= 4)
        return newUtcTimeNow();
    return newString(23, text);
}

// Turns an existing node into a primitive with tag 1 but leaves m_class as it was; setInteger and
// setOid treat the class the same way.
bool Asn1::setBoolean(bool value)
{
    CritSecExitor lock(*this);
    m_primitive = 1;
    m_tag = 1;
    const unsigned char b = value ? 0xFF : 0x00;
    setContentLocked(&b, 1);
    return true;
}

bool Asn1::setInteger(int32_t value)
{
    CritSecExitor lock(*this);
    m_primitive = 1;
    m_tag = 2;
    unsigned char content[4];
    const int n = intToDerContent(value, content);
    return setContentLocked(content, uint32_t(n));
}

bool Asn1::setContentBytes(const unsigned char *bytes, uint32_t n)
{
    CritSecExitor lock(*this);
    return setContentLocked(bytes, n);
}

bool Asn1::setOid(const char *dotted)
{
    // The text is converted before anything changes, so a malformed OID leaves the node as it was.
    DataBuffer content;
    if (!oidcodec::textToContent(dotted, content))
        return false;
    CritSecExitor lock(*this);
    m_primitive = 1;
    m_tag = 6;
    return setContentLocked(content.getData(), content.getSize());
}
