// AsnItem trees to DER: every length is computed before writing, so each
// header is written once; SET OF members are sorted into DER order.
#include "pki/asn1/Der.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/containers/QuickSort.h"
#include "crypto/bignum/ZandrelMp.h"
#include "pki/asn1/AsnItem.h"
#include "pki/asn1/Oid.h"

namespace {

constexpr uint32_t kMaxContent = 16777215;

uint32_t headerBytes(uint32_t content)
{
    return content < 128 ? 2 : content < 256 ? 3 : content < 65536 ? 4 : content <= kMaxContent ? 5 : 0;
}

bool appendLength(uint32_t n, DataBuffer &out)
{
    if (n > kMaxContent)
        return false;
    if (n < 128)
        return out.appendChar(uint8_t(n));
    const int bytes = n < 256 ? 1 : n < 65536 ? 2 : 3;
    if (!out.appendChar(uint8_t(0x80 + bytes)))
        return false;
    for (int i = bytes; i-- > 0;)
        if (!out.appendChar(uint8_t(n >> (8 * i))))
            return false;
    return true;
}

bool arcsEncodable(const uint32_t *arcs, uint32_t count)
{
    return arcs && count >= 2 && arcs[0] <= 3 && !(arcs[0] < 2 && arcs[1] > 39);
}

uint32_t oidContentSize(const uint32_t *arcs, uint32_t count)
{
    uint32_t n = oidcodec::subidentifierSize(40ull * arcs[0] + arcs[1]);
    for (uint32_t i = 2; i < count; ++i)
        n += oidcodec::subidentifierSize(arcs[i]);
    return n;
}

// UTF-8 length of UTF-16 units; 0 for a lone surrogate (not encodable).
uint32_t utf8Length(const uint16_t *u, uint32_t count, bool &ok)
{
    ok = true;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (u[i] >= 0xD800 && u[i] <= 0xDBFF && i + 1 < count && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            n += 4;
            ++i;
        } else if (u[i] >= 0xD800 && u[i] <= 0xDFFF) {
            ok = false;
            return 0;
        } else {
            n += u[i] < 0x80 ? 1 : u[i] < 0x800 ? 2 : 3;
        }
    }
    return n;
}

} // namespace

uint32_t Der::primitiveSize(uint32_t n)
{
    const uint32_t h = headerBytes(n);
    return h ? n + h : 0;
}

uint32_t Der::bitStringSize(uint32_t bits)
{
    const uint32_t content = (bits + 7) / 8 + 1;
    if (content >= 65536)
        return 0;
    return content + headerBytes(content);
}

uint32_t Der::oidSize(const uint32_t *arcs, uint32_t count)
{
    if (!arcsEncodable(arcs, count))
        return 0;
    const uint32_t content = oidContentSize(arcs, count);
    return content < 65536 ? content + headerBytes(content) : 0;
}

uint32_t Der::utf8StringSize(const uint16_t *units, uint32_t count)
{
    bool ok = true;
    const uint32_t content = units ? utf8Length(units, count, ok) : 0;
    return ok ? primitiveSize(content) : 0;
}

uint32_t Der::utcTimeSize(const UtcTimeFields &t) { return t.offsetHours || t.offsetMinutes ? 19 : 15; }

uint32_t Der::mpIntSize(const mp_int &mp)
{
    const uint32_t bits = uint32_t(ZandrelMp::countBits(mp));
    uint32_t content = (bits + 7) / 8;
    if (!mp.sign) {
        if (bits % 8 == 0)
            ++content;
    } else {
        // -m fits ceil(bits/8) bytes unless bits is a multiple of 8 and m is
        // not exactly 2^(bits-1) (-128 is 80, -129 is FF 7F).
        const bool powerOfTwo = ZandrelMp::countLsb(mp) == int(bits) - 1;
        if (bits % 8 == 0 && !powerOfTwo)
            ++content;
    }
    uint32_t lengthBytes = 1;
    if (content >= 128)
        lengthBytes += (bitLength(content) + 7) / 8;
    return 1 + lengthBytes + content;
}

uint32_t Der::bitLength(uint32_t v) { return v ? 32 - uint32_t(__builtin_clz(v)) : 0; }

uint32_t Der::itemSize(const AsnItem &item)
{
    if (item.isConstructed())
        return encodedListSize(item.getChildren(), true);
    if (item.getTagClass() != 0)
        return 0;
    switch (item.getTag()) {
    case 1: return 3;
    case 5: return 2;
    case 2:
    case 4:
    case 19:
    case 20:
    case 22:
    case 23: return primitiveSize(item.getCount());
    case 3: return bitStringSize(item.getCount());
    case 6: return oidSize(static_cast<const uint32_t *>(item.getData()), item.getCount());
    case 12: return utf8StringSize(static_cast<const uint16_t *>(item.getData()), item.getCount());
    default: return 0;
    }
}

uint32_t Der::encodedListSize(const ExtPtrArray *list, bool withHeader)
{
    uint64_t sum = 0;
    for (int i = 0; list && i < list->getSize(); ++i)
        if (auto *child = static_cast<const AsnItem *>(list->elementAt(i)))
            sum += itemSize(*child);
    if (sum > kMaxContent)
        return 0;
    if (!withHeader)
        return uint32_t(sum);
    return uint32_t(sum) + headerBytes(uint32_t(sum));
}

bool Der::writeBoolean(bool value, DataBuffer &out)
{
    const unsigned char b[3] = {0x01, 0x01, uint8_t(value ? 0xFF : 0x00)};
    return out.append(b, 3);
}

bool Der::writePrimitive(unsigned char identifier, const unsigned char *bytes, uint32_t n, DataBuffer &out)
{
    if (!bytes)
        n = 0;
    if (n > kMaxContent || !out.ensureBuffer(out.getSize() + n + 32))
        return false;
    return out.appendChar(identifier) && appendLength(n, out) && out.append(bytes, n);
}

bool Der::writeBitString(const unsigned char *bits, uint32_t count, DataBuffer &out)
{
    if (!bits)
        count = 0;
    if (bitStringSize(count) == 0)
        return false;
    const uint32_t content = (count + 7) / 8 + 1;
    const unsigned char unused = uint8_t(count % 8 ? 8 - count % 8 : 0);
    return out.appendChar(0x03) && appendLength(content, out) && out.appendChar(unused) &&
           bitsToBytes(bits, count, out);
}

bool Der::writeOid(const uint32_t *arcs, uint32_t count, DataBuffer &out)
{
    if (oidSize(arcs, count) == 0)
        return false;
    if (!out.appendChar(0x06) || !appendLength(oidContentSize(arcs, count), out))
        return false;
    oidcodec::appendSubidentifier(40ull * arcs[0] + arcs[1], out);
    for (uint32_t i = 2; i < count; ++i)
        oidcodec::appendSubidentifier(arcs[i], out);
    return true;
}

bool Der::writeUtf8String(const uint16_t *units, uint32_t count, DataBuffer &out)
{
    if (!units)
        count = 0;
    bool ok = true;
    const uint32_t n = count ? utf8Length(units, count, ok) : 0;
    if (!ok || !out.appendChar(0x0C) || !appendLength(n, out))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }
        unsigned char b[4];
        int len;
        if (cp < 0x80) {
            b[0] = uint8_t(cp);
            len = 1;
        } else if (cp < 0x800) {
            b[0] = uint8_t(0xC0 | (cp >> 6));
            b[1] = uint8_t(0x80 | (cp & 0x3F));
            len = 2;
        } else if (cp < 0x10000) {
            b[0] = uint8_t(0xE0 | (cp >> 12));
            b[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            b[2] = uint8_t(0x80 | (cp & 0x3F));
            len = 3;
        } else {
            b[0] = uint8_t(0xF0 | (cp >> 18));
            b[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
            b[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            b[3] = uint8_t(0x80 | (cp & 0x3F));
            len = 4;
        }
        if (!out.append(b, uint32_t(len)))
            return false;
    }
    return true;
}

bool Der::writeUtcTime(const UtcTimeFields &t, DataBuffer &out)
{
    char text[24];
    int n = std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", t.year % 100, t.month % 100, t.day % 100,
                          t.hour % 100, t.minute % 100, t.second % 100);
    if (!t.offsetHours && !t.offsetMinutes)
        n += std::snprintf(text + n, sizeof text - size_t(n), "Z");
    else
        n += std::snprintf(text + n, sizeof text - size_t(n), "%c%02d%02d", t.negativeOffset ? '-' : '+',
                           t.offsetHours % 100, t.offsetMinutes % 100);
    return writePrimitive(0x17, reinterpret_cast<const unsigned char *>(text), uint32_t(n), out);
}

bool Der::encodeChild(const AsnItem &item, DataBuffer &out)
{
    if (item.isConstructed()) {
        if (item.getTagClass() == 0 && item.getTag() == 17)
            return writeSetOf(item.getChildren(), out);
        if (item.getTagClass() == 0 && item.getTag() == 16)
            return writeConstructed(item.getChildren(), 0x30, out);
        // Other constructed items have no writer here: refused rather than
        // leaving a header that disagrees with its content.
        return false;
    }
    // Primitive items of other classes are counted as 0 bytes and write nothing.
    if (item.getTagClass() != 0)
        return true;
    const uint32_t tag = item.getTag();
    switch (tag) {
    case 1: return writeBoolean(item.getBool(), out);
    case 2:
    case 4:
    case 19:
    case 20:
    case 22:
    case 23: return writePrimitive(uint8_t(tag), item.getBytes(), item.getCount(), out);
    case 3: return writeBitString(item.getBytes(), item.getCount(), out);
    case 5: return out.appendChar(0x05) && out.appendChar(0x00);
    case 6: return writeOid(static_cast<const uint32_t *>(item.getData()), item.getCount(), out);
    case 12: return writeUtf8String(static_cast<const uint16_t *>(item.getData()), item.getCount(), out);
    default: return false;
    }
}

bool Der::encodeAsnItem(const AsnItem &item, DataBuffer &out)
{
    const bool sequenceOrSet = item.getTagClass() == 0 && (item.getTag() == 16 || item.getTag() == 17);
    if (item.isConstructed() && !sequenceOrSet)
        return true;
    return encodeChild(item, out);
}

bool Der::writeConstructed(const ExtPtrArray *list, unsigned char identifier, DataBuffer &out)
{
    if (!list)
        return false;
    const uint32_t content = encodedListSize(list, false);
    if (!out.ensureBuffer(out.getSize() + content + 32) || !out.appendChar(identifier) ||
        !appendLength(content, out))
        return false;
    const uint32_t start = out.getSize();
    for (int i = 0; i < list->getSize(); ++i) {
        auto *child = static_cast<const AsnItem *>(list->elementAt(i));
        if (child && !encodeChild(*child, out))
            return false;
    }
    return out.getSize() - start == content;
}

namespace {

struct Member {
    uint32_t start, size;
};

// Compares members of one SET encoding by their bytes.
class SetOrder : public Der {
public:
    explicit SetOrder(const unsigned char *base) : m_base(base) {}
    int compare(int, const void *a, const void *b) override
    {
        const Member &x = *static_cast<const Member *>(a), &y = *static_cast<const Member *>(b);
        return compareEncodings(m_base + x.start, x.size, m_base + y.start, y.size);
    }
    static int compareEncodings(const unsigned char *a, uint32_t an, const unsigned char *b, uint32_t bn)
    {
        const uint32_t n = an < bn ? an : bn;
        const int c = std::memcmp(a, b, n);
        if (c || an == bn)
            return c;
        // The shorter is read as padded with zero bytes (X.690 11.6).
        const unsigned char *rest = an > bn ? a + n : b + n;
        for (uint32_t i = 0; i < (an > bn ? an : bn) - n; ++i)
            if (rest[i])
                return an > bn ? 1 : -1;
        return 0;
    }

private:
    const unsigned char *m_base;
};

} // namespace

int Der::compare(int, const void *a, const void *b)
{
    // Each side is a DataBuffer holding one encoding.
    const auto &x = *static_cast<const DataBuffer *>(a);
    const auto &y = *static_cast<const DataBuffer *>(b);
    return SetOrder::compareEncodings(x.getData(), x.getSize(), y.getData(), y.getSize());
}

bool Der::writeSetOf(const ExtPtrArray *list, DataBuffer &out)
{
    if (!list)
        return false;
    if (list->getSize() >= 2) {
        auto *first = static_cast<const AsnItem *>(list->elementAt(0));
        if (!first)
            return false;
        for (int i = 1; i < list->getSize(); ++i) {
            auto *m = static_cast<const AsnItem *>(list->elementAt(i));
            if (m && m->getTag() != first->getTag())
                return false;
        }
    }
    DataBuffer scratch;
    if (!writeConstructed(list, 0x31, scratch))
        return false;
    const unsigned char *p = scratch.getData();
    const uint32_t total = scratch.getSize();
    uint32_t header = 2;
    if (p[1] & 0x80)
        header = 2 + (p[1] & 0x7F);
    std::vector<Member> members;
    for (uint32_t pos = header; pos < total;) {
        uint32_t len = p[pos + 1], lenBytes = 1;
        if (len & 0x80) {
            lenBytes = 1 + (len & 0x7F);
            len = 0;
            for (uint32_t k = 1; k < lenBytes; ++k)
                len = (len << 8) | p[pos + 1 + k];
        }
        const uint32_t size = 1 + lenBytes + len;
        members.push_back({pos, size});
        pos += size;
    }
    SetOrder order(p);
    if (!members.empty())
        quickSort(members.data(), uint32_t(members.size()), sizeof(Member), 0, order);
    if (!out.append(p, header))
        return false;
    for (const Member &m : members)
        if (!out.append(p + m.start, m.size))
            return false;
    return true;
}
