/*
 * Holds the storage, tree access and content getters of an ASN.1 node. Content of up to four bytes
 * sits in m_inline and longer content in m_content, a split that contentPtr hides from the
 * getters. Children are kept in m_children, each inside a holder that owns a reference. The path
 * helpers walk the tree through getSubItem, while number getters copy the content into a secure
 * buffer and convert from there. Each lock taken covers a single node, not the tree below it.
 */
#include "pki/asn1/Asn1.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "pki/asn1/Oid.h"
#include "text/coding/ContentCoding.h"

namespace {

// Takes the pointer by reference and nulls it, so a second call finds nothing left to free.
void freeSecureBuffer(DataBuffer *&db)
{
    if (db) {
        db->secureFreeData();
        ZandrelObject::deleteObject(db);
        db = nullptr;
    }
}

} // namespace

Asn1::Asn1() = default;

Asn1::~Asn1() { clear(); }

// Emptying the array deletes the holders, which lets go of the children. The inline bytes are
// wiped too, since a short secret is stored there and not in a buffer.
void Asn1::clear()
{
    if (m_children) {
        m_children->removeAllObjects();
        ZandrelObject::deleteObject(m_children);
        m_children = nullptr;
    }
    freeSecureBuffer(m_content);
    freeSecureBuffer(m_deferred);
    std::memset(m_inline, 0, sizeof m_inline);
    m_length = 0;
}

bool Asn1::ensureChildren()
{
    if (m_children)
        return true;
    m_children = ExtPtrArray::createNew();
    if (!m_children)
        return false;
    // The array must own its holders; otherwise removing them would not release the child nodes.
    m_children->setOwnsItems(true);
    return true;
}

// Lengths 0 to 4 give the inline bytes, 5 and up the buffer. The result can be null when a longer
// length is set without a content buffer, as for constructed nodes, so callers test it.
const unsigned char *Asn1::contentPtr() const
{
    if (m_length <= 4)
        return m_inline;
    return m_content ? m_content->getData() : nullptr;
}

// Counts only children already built: a node whose content is still deferred gives 0 until
// decodeDeferred has run.
int Asn1::numSubItems()
{
    CritSecExitor lock(*this);
    return m_children ? m_children->getSize() : 0;
}

// The pointer is borrowed from the tree. Add a reference before keeping it beyond the removal of
// the child or the end of the parent.
Asn1 *Asn1::getSubItem(int index)
{
    CritSecExitor lock(*this);
    if (!m_children)
        return nullptr;
    auto *holder = static_cast<RefCountedObjectOwner *>(m_children->elementAt(index));
    return holder ? static_cast<Asn1 *>(holder->get()) : nullptr;
}

bool Asn1::appendSubItem(Asn1 *node)
{
    if (!node)
        return false;
    CritSecExitor lock(*this);
    // The reference was handed over with the call, so it has to be released on refusal too.
    if (m_primitive || !ensureChildren()) {
        node->release();
        return false;
    }
    RefCountedObjectOwner *holder = RefCountedObjectOwner::createNew(node);
    if (!holder) {
        node->release();
        return true;
    }
    if (!m_children->appendObject(holder))
        ZandrelObject::deleteObject(holder);
    return true;
}

bool Asn1::removeSubItem(int index)
{
    CritSecExitor lock(*this);
    if (!m_children || index < 0 || index >= m_children->getSize())
        return false;
    // Removing the holder from the array only detaches it; deleting it is what drops the reference
    // to the child.
    ZandrelObject::deleteObject(m_children->removeAt(index));
    return true;
}

// Path "21" takes the second child (index 1) and then that node's first child (index 0). An empty
// path gives this node itself, and a character below '1', such as '0', gives null. The result is
// borrowed, as from getSubItem.
Asn1 *Asn1::getNodeAtPath(const char *path)
{
    if (!path)
        return nullptr;
    Asn1 *node = this;
    for (const char *p = path; *p; ++p) {
        if (*p < '1')
            return nullptr;
        node = node->getSubItem(*p - '1');
        if (!node)
            return nullptr;
    }
    return node;
}

bool Asn1::getOidAtPath(const char *path, StringBuffer &out)
{
    out.clear();
    Asn1 *node = getNodeAtPath(path);
    return node && node->m_tag == 6 && node->getOidString(out);
}

bool Asn1::getOctetsAtPath(const char *path, DataBuffer &out)
{
    Asn1 *node = getNodeAtPath(path);
    return node && node->m_tag == 4 && node->getContentBytes(out);
}

bool Asn1::getSubItemContent(int index, DataBuffer &out)
{
    Asn1 *node = getSubItem(index);
    return node && node->getContentBytes(out);
}

bool Asn1::getSubItemInt(int index, int &out)
{
    Asn1 *node = getSubItem(index);
    return node && node->getInt(out);
}

// Appends to out without clearing it, and returns true for empty content. Callers that need a
// value must therefore check for an empty buffer themselves.
bool Asn1::getContentBytes(DataBuffer &out)
{
    CritSecExitor lock(*this);
    const unsigned char *p = contentPtr();
    if (m_length == 0 || !p)
        return true;
    return out.append(p, m_length);
}

bool Asn1::getBitStringBytes(DataBuffer &out)
{
    CritSecExitor lock(*this);
    out.clearData();
    if (m_tag != 3)
        return false;
    const unsigned char *p = contentPtr();
    if (m_length == 0 || !p)
        return true;
    // The first content byte of a BIT STRING gives the number of unused bits and is not part of
    // the data, so it is skipped.
    return out.append(p + 1, m_length - 1);
}

bool Asn1::getOidString(StringBuffer &out)
{
    CritSecExitor lock(*this);
    out.clear();
    if (m_tag != 6)
        return false;
    const unsigned char *p = contentPtr();
    if (p)
        oidcodec::contentToText(p, m_length, out);
    // The text conversion reports no status here, so an empty result stands for failure.
    return !out.isEmpty();
}

void Asn1::getIntegerBytes(DataBuffer &out)
{
    CritSecExitor lock(*this);
    out.clearData();
    const unsigned char *p = contentPtr();
    if (m_length == 0 || !p)
        return;
    // The zero goes only when FF and then a byte of 80 or more follow: 00 FF 80 becomes FF 80,
    // while 00 80 01 stays whole. As an unsigned number the value is the same either way.
    const bool dropZero = m_length >= 3 && p[0] == 0x00 && p[1] == 0xFF && p[2] >= 0x80;
    out.append(p + (dropZero ? 1 : 0), m_length - (dropZero ? 1 : 0));
}

bool Asn1::getInt(int &out)
{
    out = 0;
    DataBuffer bytes;
    // Integers may be parts of a private key, so the temporary copy is marked secure before it is
    // filled.
    bytes.setSecure(true);
    getIntegerBytes(bytes);
    mp_int v;
    if (bytes.isEmpty() || !ZandrelMp::readUnsignedBin(v, bytes.getData(), bytes.getSize()))
        return false;
    out = int(ZandrelMp::getInt(v));
    return true;
}

// A failed read and a real zero both give 0; use getInt where the difference matters.
int Asn1::getIntValue()
{
    int v = 0;
    return getInt(v) ? v : 0;
}

bool Asn1::getMpInt(mp_int &out)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    getIntegerBytes(bytes);
    return !bytes.isEmpty() && ZandrelMp::readUnsignedBin(out, bytes.getData(), bytes.getSize());
}

bool Asn1::getIntegerBase64(StringBuffer &out)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    getIntegerBytes(bytes);
    if (bytes.isEmpty())
        return false;
    ContentCoding coder;
    return coder.encodeBase64NoCrlf(bytes.getData(), bytes.getSize(), out);
}

bool Asn1::getIntegerEncoded(StringBuffer &out, bool standard)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    if (!getContentBytes(bytes) || bytes.isEmpty())
        return false;
    // Works on the raw content and drops a sign byte only from an odd length above 2. So 129 bytes
    // starting with 00 are encoded as 128, whereas 01 00 01 keeps all three bytes and gives AQAB.
    uint32_t skip = bytes.getSize() > 2 && (bytes.getSize() & 1) && bytes.firstByte() == 0 ? 1 : 0;
    ContentCoding coder;
    if (standard)
        return coder.encodeBase64NoCrlf(bytes.getData() + skip, bytes.getSize() - skip, out);
    if (!coder.encodeBase64Url(bytes.getData() + skip, bytes.getSize() - skip, out))
        return false;
    // The URL form is returned without its '=' padding.
    while (out.lastChar() == '=')
        out.shorten(1);
    return true;
}

bool Asn1::getBoolean()
{
    CritSecExitor lock(*this);
    // Any nonzero byte counts as true, so BER values such as 01 are accepted besides the FF of
    // DER. The tag is not checked.
    return (m_inline[0] | m_inline[1] | m_inline[2] | m_inline[3]) != 0;
}

bool Asn1::getOctetsMpInt(mp_int &out, LogBase &log)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    if (!getContentBytes(bytes)) {
        log.logError("Failed to get octet string from ASN.1");
        return false;
    }
    // Needed because getContentBytes succeeds on empty content.
    if (bytes.isEmpty()) {
        log.logError("ASN.1 is empty.");
        return false;
    }
    return ZandrelMp::readUnsignedBin(out, bytes.getData(), bytes.getSize());
}

namespace {

// The node DER-encoded inside a BIT STRING (a public key's INTEGER), with one reference.
Asn1 *decodeBitStringContent(Asn1 &node, LogBase &log)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    if (!node.getBitStringBytes(bytes)) {
        log.logError("Failed to get bit string from ASN.1");
        return nullptr;
    }
    if (bytes.isEmpty()) {
        log.logError("ASN.1 is empty.");
        return nullptr;
    }
    // The count is dropped, so bytes following the inner node are ignored.
    uint32_t consumed = 0;
    return Asn1::DecodeToAsn(bytes.getData(), bytes.getSize(), consumed, log);
}

} // namespace

bool Asn1::getBitStringMpInt(mp_int &out, LogBase &log)
{
    Asn1 *inner = decodeBitStringContent(*this, log);
    if (!inner)
        return false;
    const bool ok = inner->getMpInt(out);
    // The decoder handed over one reference, which is released only after the number has been
    // copied out.
    inner->release();
    return ok;
}

bool Asn1::getBitStringIntBase64(StringBuffer &out, LogBase &log)
{
    Asn1 *inner = decodeBitStringContent(*this, log);
    if (!inner)
        return false;
    const bool ok = inner->getIntegerBase64(out);
    inner->release();
    return ok;
}

void Asn1::logIntegerHex(StringBuffer &out, const char *tag, LogBase &log)
{
    CritSecExitor lock(*this);
    log.logDataLong("logTag", int32_t(m_length));
    const unsigned char *p = contentPtr();
    if (!p || m_length == 0)
        return;
    for (uint32_t i = 0; i < m_length; ++i)
        out.appendHex(p[i], false, 2);
    log.logDataSb(tag, out);
    // The same test as in getIntegerBytes. It only adds a note to the log; the hex text in out
    // keeps the zero byte.
    if (m_length >= 3 && p[0] == 0x00 && p[1] == 0xFF && p[2] >= 0x80)
        log.logData(tag, m_length <= 4 ? "Removing leading zero byte! (short)" : "Removing leading zero byte!");
}
