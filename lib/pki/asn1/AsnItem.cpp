/*
 * Keeps ASN.1 values in tree nodes whose one pointer, m_data, means different things: a child list
 * for a constructed item, the value itself for a universal BOOLEAN, nothing for NULL, otherwise an
 * owned block. The setters drop the old content through clear() and then set tag, count and
 * pointer. Since clear() chooses how to free m_data from m_constructed, m_class and m_tag, these
 * must match what the pointer holds. m_count is in units of the type, such as arcs or 16-bit
 * units, not always bytes. The append methods build a child, fill it and hand it to the parent's
 * list.
 */
#include "pki/asn1/AsnItem.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "pki/asn1/Oid.h"

namespace {

// Universal BOOLEAN holds its value in the pointer, NULL holds nothing; every
// other primitive (of any class) owns a block.
bool holdsBlock(uint8_t constructed, uint8_t cls, uint32_t tag)
{
    return !constructed && !(cls == 0 && (tag == 1 || tag == 5));
}

struct Description {
    const char *oid, *name;
    // When set, any OID text that starts with oid matches, so 1.2.840.113549.1.9.4 gets the PKCS9
    // name.
    bool prefix;
};

const Description kDescriptions[] = {
    {"1.2.840.113549.1.7.1", "PKCS7 Data", false},
    {"1.2.840.113549.1.7.2", "PKCS7 SignedData", false},
    {"1.2.840.113549.1.7.3", "PKCS7 EnvelopedData", false},
    {"1.2.840.113549.1.7.4", "PKCS7 SignedAndEnvelopedData", false},
    {"1.2.840.113549.1.7.5", "PKCS7 DigestedData", false},
    {"1.2.840.113549.1.7.6", "PKCS7 EncryptedData", false},
    {"1.2.840.113549.1.9", "PKCS9 Signature Attribute", true},
    {"1.2.840.113549.1.12.1.1", "PKCS12 KeyBag", false},
    {"1.2.840.113549.1.12.1.2", "PKCS12 Pkcs8ShroudedKeyBag", false},
    {"1.2.840.113549.1.12.1.3", "PKCS12 CertBag", false},
    {"1.2.840.113549.1.12.1.4", "PKCS12 SecretBag", false},
    {"1.2.840.113549.1.12.1.5", "PKCS12 CrlBag", false},
    {"1.2.840.113549.1.12.1.6", "PKCS12 SafeContentsBag", false},
};

} // namespace

AsnItem *AsnItem::createNew() { return new (std::nothrow) AsnItem(); }

void AsnItem::clear()
{
    // The list was told to own its items, so deleting it takes the whole subtree along.
    if (m_constructed) {
        ZandrelObject::deleteObject(static_cast<ExtPtrArray *>(m_data));
    } else if (holdsBlock(m_constructed, m_class, m_tag) && m_data) {
        // The type has to be tested before the fields below are reset: a BOOLEAN true keeps the
        // number 1 in m_data, which must not be freed.
        freeNullSafe(m_data);
    }
    m_constructed = 0;
    m_class = 0;
    m_tag = 0;
    m_count = 0;
    m_data = nullptr;
}

// The copy is made before clear(), so src may point into this item's own block, and a failure
// leaves the item unchanged. On success the class is universal, because clear() resets it. With n
// of 0 the tag is set and there is no block.
void AsnItem::setCopy(uint32_t tag, const void *src, uint32_t n, uint32_t unitSize)
{
    if (n && !src)
        return;
    void *block = nullptr;
    if (n) {
        block = allocBytes(n * unitSize);
        if (!block)
            return;
        std::memcpy(block, src, size_t(n) * unitSize);
    }
    clear();
    m_tag = tag;
    m_count = n;
    m_data = block;
}

// Takes ownership of block, which clear() later frees with freeNullSafe, so it must come from the
// matching allocator. n counts units of the type. Tags 1 and 5 must not be used, since clear()
// frees no block for them.
void AsnItem::adopt(uint32_t tag, void *block, uint32_t n)
{
    clear();
    m_tag = tag;
    m_count = block ? n : 0;
    m_data = block;
}

void AsnItem::setBoolean(bool value)
{
    clear();
    m_tag = 1;
    m_data = value ? reinterpret_cast<void *>(uintptr_t(1)) : nullptr;
}

void AsnItem::setInteger(const unsigned char *bytes, uint32_t n)
{
    setCopy(2, bytes, n, 1);
    // setCopy changes nothing when it fails, so another tag here means the copy did not happen.
    // The item then becomes an empty INTEGER, which getMpInt reads as 0.
    if (m_tag != 2) {
        clear();
        m_tag = 2;
    }
}

void AsnItem::setBitString(const unsigned char *bits, uint32_t n) { setCopy(3, bits, n, 1); }

void AsnItem::setOctetString(const unsigned char *bytes, uint32_t n) { setCopy(4, bytes, n, 1); }

void AsnItem::setNull()
{
    clear();
    m_tag = 5;
}

// One unit is one four-byte arc: 1.2.840 has a count of 3 and a block of 12 bytes.
void AsnItem::setOid(const uint32_t *arcs, uint32_t n) { setCopy(6, arcs, n, 4); }

void AsnItem::setUtf8String(const uint16_t *units, uint32_t n) { setCopy(12, units, n, 2); }

// Takes ownership of list; null asks for a new empty one. That list is created before clear(), so
// a failed allocation leaves the item as it was.
void AsnItem::setConstructed(uint32_t tag, uint8_t tagClass, bool constructed, ExtPtrArray *list)
{
    if (!list) {
        list = ExtPtrArray::createNew();
        if (!list)
            return;
    }
    list->setOwnsItems(true);
    clear();
    m_constructed = constructed ? 1 : 0;
    m_class = tagClass;
    m_tag = tag;
    if (constructed) {
        m_data = list;
    } else {
        // A primitive item has no use for the list, so it is deleted together with its items and
        // m_data stays null.
        ZandrelObject::deleteObject(list);
    }
}

void AsnItem::setTaggedPrimitive(uint32_t tag, uint8_t tagClass, const unsigned char *bytes, uint32_t n)
{
    clear();
    if (bytes && n)
        setCopy(tag, bytes, n, 1);
    // Set after the copy, because setCopy resets the class through clear() and does not run at all
    // for empty input.
    m_tag = tag;
    m_class = tagClass;
}

int AsnItem::numChildren() const
{
    ExtPtrArray *list = getChildren();
    return list ? list->getSize() : 0;
}

AsnItem *AsnItem::getChild(int index) const
{
    ExtPtrArray *list = getChildren();
    return list ? static_cast<AsnItem *>(list->elementAt(index)) : nullptr;
}

// On success the item belongs to the list. On failure it stays with the caller, which is why
// appendNew deletes it.
bool AsnItem::appendChild(AsnItem *item)
{
    ExtPtrArray *list = getChildren();
    return item && list && list->appendObject(item);
}

namespace {

// Appends a new item built by fill, or deletes it when the append fails.
template <class Fill> bool appendNew(AsnItem &parent, Fill fill)
{
    if (!parent.getChildren())
        return false;
    AsnItem *item = AsnItem::createNew();
    if (!item)
        return false;
    fill(*item);
    if (!parent.appendChild(item)) {
        ZandrelObject::deleteObject(item);
        return false;
    }
    return true;
}

} // namespace

bool AsnItem::appendOctetString(const unsigned char *bytes, uint32_t n)
{
    return appendNew(*this, [&](AsnItem &i) { i.setOctetString(bytes, n); });
}

bool AsnItem::appendNull()
{
    return appendNew(*this, [](AsnItem &i) { i.setNull(); });
}

bool AsnItem::appendOid(const Oid &oid)
{
    if (oid.numArcs() == 0)
        return false;
    return appendNew(*this, [&](AsnItem &i) { i.setOid(oid.getArcs(), uint32_t(oid.numArcs())); });
}

bool AsnItem::appendOidText(const char *text)
{
    if (!text)
        return false;
    Oid oid;
    // Text that yields no arcs is turned away by the count check in appendOid.
    oid.setFromText(text);
    return appendOid(oid);
}

bool AsnItem::appendMpInt(const mp_int &mp, LogBase &log)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    if (!ZandrelMp::toUnsignedBin(mp, bytes))
        return false;
    // Zero needs one content byte, and a set top bit would read as negative, so both get a leading
    // zero byte: 80 becomes 00 80.
    if (bytes.isEmpty() || bytes.firstByte() >= 0x80)
        bytes.prepend("\0", 1);
    if (!appendNew(*this, [&](AsnItem &i) { i.setInteger(bytes.getData(), bytes.getSize()); }))
        return false;
    if (mp.sign) {
        log.logInfo("AsnItem: Appending negative number.");
        return false;
    }
    return true;
}

// An empty item reads as 0. The bytes are taken as an unsigned magnitude, so FF gives 255, not -1.
bool AsnItem::getMpInt(mp_int &out, LogBase &) const
{
    if (m_count == 0 || !m_data) {
        ZandrelMp::setInt(out, 0);
        return true;
    }
    return ZandrelMp::readUnsignedBin(out, getBytes(), m_count);
}

// Appends to out without clearing it. Tag 13, the relative OID, is accepted alongside tag 6, and
// an item of another tag adds a fixed marker text instead.
void AsnItem::getOidText(StringBuffer &out) const
{
    if (m_constructed || (m_tag != 6 && m_tag != 13)) {
        out.append("NOT AN OID");
        return;
    }
    oidcodec::arcsToText(static_cast<const uint32_t *>(m_data), m_count, out);
}

// The first matching entry wins, and nothing is appended when none matches.
void AsnItem::oidDescription(const char *oidText, StringBuffer &out)
{
    if (!oidText)
        return;
    for (const Description &d : kDescriptions) {
        const bool hit = d.prefix ? std::strncmp(oidText, d.oid, std::strlen(d.oid)) == 0
                                  : std::strcmp(oidText, d.oid) == 0;
        if (hit) {
            out.append(d.name);
            return;
        }
    }
}

// out is emptied in every case, even when the item has no block to give.
void AsnItem::moveContentTo(DataBuffer &out)
{
    out.clearData();
    if (m_constructed || !holdsBlock(m_constructed, m_class, m_tag) || !m_data)
        return;
    if (out.takeData(m_data, m_count)) {
        // The block now belongs to out; left in place, the pointer would be freed again by
        // clear(). The tag and class stay, so the item remains as an empty value of its type.
        m_data = nullptr;
        m_count = 0;
    }
}
