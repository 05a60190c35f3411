// The light ASN.1 value of the signature code and the XML form: a singly
// owned item whose primitive value is kept ready for use (bits one byte each,
// OID arcs, UTF8String as 16-bit code units) rather than as content bytes.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class DataBuffer;
class ExtPtrArray;
class LogBase;
class Oid;
class mp_int;

class AsnItem : public NonRefCountedObj {
public:
    AsnItem() = default;
    ~AsnItem() override { clear(); }
    AsnItem(const AsnItem &) = delete;
    AsnItem &operator=(const AsnItem &) = delete;

    static AsnItem *createNew();
    void clear();

    // --- Construction: each first clears the item; copies use the library's allocator ---
    void setBoolean(bool value);
    void setInteger(const unsigned char *bytes, uint32_t n);
    void setBitString(const unsigned char *bits, uint32_t n);
    void setOctetString(const unsigned char *bytes, uint32_t n);
    void setNull();
    void setOid(const uint32_t *arcs, uint32_t n);
    void setUtf8String(const uint16_t *units, uint32_t n);
    void setPrintableString(const unsigned char *bytes, uint32_t n) { setCopy(19, bytes, n, 1); }
    void setT61String(const unsigned char *bytes, uint32_t n) { setCopy(20, bytes, n, 1); }
    void setIa5String(const unsigned char *bytes, uint32_t n) { setCopy(22, bytes, n, 1); }
    void setUtcTime(const unsigned char *bytes, uint32_t n) { setCopy(23, bytes, n, 1); }
    // The adopt forms take over a heap block of the library's allocator.
    void adoptBitString(void *block, uint32_t n) { adopt(3, block, n); }
    void adoptOctetString(void *block, uint32_t n) { adopt(4, block, n); }
    void adoptOid(void *block, uint32_t n) { adopt(6, block, n); }
    void adoptRelativeOid(void *block, uint32_t n) { adopt(13, block, n); }
    void adoptUtf8String(void *block, uint32_t n) { adopt(12, block, n); }
    void adoptPrintableString(void *block, uint32_t n) { adopt(19, block, n); }
    void adoptT61String(void *block, uint32_t n) { adopt(20, block, n); }
    void adoptIa5String(void *block, uint32_t n) { adopt(22, block, n); }
    void adoptUtcTime(void *block, uint32_t n) { adopt(23, block, n); }
    void setSequence() { setConstructed(16, 0, true, nullptr); }
    void setSet() { setConstructed(17, 0, true, nullptr); }
    void setSequenceItems(ExtPtrArray *list) { setConstructed(16, 0, true, list); }
    void setSetItems(ExtPtrArray *list) { setConstructed(17, 0, true, list); }
    // Takes over the list (owning its items), or makes an empty one.
    void setConstructed(uint32_t tag, uint8_t tagClass, bool constructed, ExtPtrArray *list);
    void setTaggedPrimitive(uint32_t tag, uint8_t tagClass, const unsigned char *bytes, uint32_t n);

    // --- Children: false unless the item is constructed with a child list ---
    bool appendChild(AsnItem *item);
    bool appendOctetString(const unsigned char *bytes, uint32_t n);
    bool appendNull();
    bool appendOid(const Oid &oid);
    bool appendOidText(const char *text);
    // An INTEGER of the magnitude in minimal two's-complement form; a negative
    // number is refused (its magnitude is appended all the same).
    bool appendMpInt(const mp_int &mp, LogBase &log);

    // --- Reading ---
    bool isConstructed() const { return m_constructed != 0; }
    uint8_t getTagClass() const { return m_class; }
    uint32_t getTag() const { return m_tag; }
    uint32_t getCount() const { return m_count; }
    const void *getData() const { return m_data; }
    const unsigned char *getBytes() const { return static_cast<const unsigned char *>(m_data); }
    bool getBool() const { return m_data != nullptr; }
    ExtPtrArray *getChildren() const { return m_constructed ? static_cast<ExtPtrArray *>(m_data) : nullptr; }
    int numChildren() const;
    AsnItem *getChild(int index) const;
    bool getMpInt(mp_int &out, LogBase &log) const;
    // The arcs joined by '.', or "NOT AN OID" for an item that holds none.
    void getOidText(StringBuffer &out) const;
    // The display name of a PKCS#7, PKCS#9 or PKCS#12 OID, appended; nothing for others.
    static void oidDescription(const char *oidText, StringBuffer &out);

    // --- XML form: one element per value; contents above 256 bytes go to the
    // outside list (DataBuffers) when one is given, taken from the item when asked ---
    void toXml(StringBuffer &out, ExtPtrArray *outside, bool takeContent) const;
    void toXmlTagged(StringBuffer &out, ExtPtrArray *outside, bool takeContent) const;
    // Hands the primitive content block to out; the item is left empty.
    void moveContentTo(DataBuffer &out);

private:
    void setCopy(uint32_t tag, const void *src, uint32_t n, uint32_t unitSize);
    void adopt(uint32_t tag, void *block, uint32_t n);

    uint8_t m_constructed = 0;
    uint8_t m_class = 0;
    uint32_t m_tag = 0;
    uint32_t m_count = 0;
    void *m_data = nullptr;
};
