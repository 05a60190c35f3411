#include <gtest/gtest.h>

#include <memory>

#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "pki/asn1/AsnItem.h"
#include "pki/asn1/Der.h"
#include "pki/asn1/Oid.h"
#include "tests/pki/PkiTestSupport.h"

using namespace pkitest;

namespace {

struct ItemDeleter {
    void operator()(AsnItem *i) const { ZandrelObject::deleteObject(i); }
};
using ItemPtr = std::unique_ptr<AsnItem, ItemDeleter>;

ItemPtr decodeHex(const std::string &hex, uint32_t *consumed = nullptr, LogBase *log = nullptr)
{
    LogNull quiet;
    const Bytes b = fromHex(hex);
    uint32_t used = 0;
    ItemPtr item(Der::decodeAsn(b.data(), uint32_t(b.size()), used, log ? *log : quiet));
    if (consumed)
        *consumed = used;
    return item;
}

std::string der(const AsnItem &item)
{
    DataBuffer out;
    EXPECT_TRUE(Der::encodeAsnItem(item, out));
    return hexOf(out);
}

AsnItem *newItem() { return AsnItem::createNew(); }

AsnItem *octets(const char *hex)
{
    const Bytes b = fromHex(hex);
    AsnItem *i = newItem();
    i->setOctetString(b.data(), uint32_t(b.size()));
    return i;
}

AsnItem *integer(const char *hex)
{
    const Bytes b = fromHex(hex);
    AsnItem *i = newItem();
    i->setInteger(b.data(), uint32_t(b.size()));
    return i;
}

} // namespace

TEST(DerDecode, ItemShapes)
{
    auto seq = decodeHex("3006010101ff0101");
    ASSERT_TRUE(seq); // a truncated second BOOLEAN: only the first stays
    auto bools = decodeHex("30060101ff010101");
    ASSERT_TRUE(bools);
    ASSERT_EQ(bools->numChildren(), 2);
    EXPECT_TRUE(bools->getChild(0)->getBool());
    EXPECT_TRUE(bools->getChild(1)->getBool()); // BER TRUE as 01
    auto zero = decodeHex("3003010100");
    EXPECT_FALSE(zero->getChild(0)->getBool());

    uint32_t consumed = 0;
    auto chunked = decodeHex("2480040261620401630000", &consumed);
    ASSERT_TRUE(chunked);
    EXPECT_FALSE(chunked->isConstructed());
    EXPECT_EQ(toHex(chunked->getBytes(), chunked->getCount()), "616263");
    EXPECT_EQ(consumed, 11u);

    auto ctx1 = decodeHex("a10504036162 63");
    ASSERT_TRUE(ctx1 && ctx1->isConstructed());
    EXPECT_EQ(ctx1->getChild(0)->getTag(), 4u);
    auto ctx4 = decodeHex("a40504036162 63");
    EXPECT_TRUE(ctx4 && ctx4->isConstructed());

    auto bit = decodeHex("03020780");
    ASSERT_TRUE(bit);
    EXPECT_EQ(bit->getCount(), 1u);
    EXPECT_EQ(bit->getBytes()[0], 1);

    auto first = decodeHex("3003020105020106", &consumed);
    EXPECT_EQ(first->getTag(), 16u);
    EXPECT_EQ(consumed, 5u);
    bool abort = false;
    LogNull log;
    const Bytes two = fromHex("020105020106");
    std::unique_ptr<ExtPtrArray> list(Der::decodeToItems(two.data(), 6, false, 1, true, abort, consumed, log));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getSize(), 2); // primitives never stop the loop
    const Bytes eoc = fromHex("0000020101");
    std::unique_ptr<ExtPtrArray> empty(Der::decodeToItems(eoc.data(), 5, false, 1, false, abort, consumed, log));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getSize(), 0);
}

TEST(DerDecode, TaggedPrimitivesOfEveryTagOwnTheirContent)
{
    // [1] and [5] share BOOLEAN's and NULL's tag numbers but hold bytes (a leak once).
    for (const char *hex : {"a106810101850100", "3006810101850100"}) {
        auto item = decodeHex(hex);
        ASSERT_TRUE(item) << hex;
        ASSERT_EQ(item->numChildren(), 2);
        EXPECT_EQ(item->getChild(1)->getCount(), 1u);
    }
}

TEST(DerDecode, VerboseLogOfSecureInputNamesNoContent)
{
    const Bytes der = fromHex("300e0206123456789abc04041a2b3c4d");
    for (bool secure : {false, true}) {
        RecordingLog log;
        log.m_verboseLogging = true;
        uint32_t consumed = 0;
        ZandrelObject::deleteObject(Der::decodeAsn(der.data(), uint32_t(der.size()), consumed, log, secure));
        EXPECT_EQ(log.has("D:intBytes="), !secure) << log.m_text;
        EXPECT_EQ(log.has("qp_string"), !secure);
        EXPECT_TRUE(log.has("OctetString=4"));
    }
}

TEST(DerDecode, ErrorsAndAbort)
{
    RecordingLog log;
    const Bytes b = fromHex("04056162");
    bool abort = false;
    uint32_t consumed = 0;
    std::unique_ptr<ExtPtrArray> list(Der::decodeToItems(b.data(), 4, false, 1, false, abort, consumed, log));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getSize(), 0);
    EXPECT_TRUE(abort);
    EXPECT_TRUE(log.has("Data length exceeds remaining amount of ASN.1 data."));
    RecordingLog log2;
    EXPECT_FALSE(decodeHex("030100", nullptr, &log2));
    EXPECT_TRUE(log2.has("Invalid ASN.1 - cannot decode bit string."));
    // 200 nested SEQUENCEs exceed the depth bound and fail as a whole.
    std::string hex;
    for (int i = 0; i < 200; ++i)
        hex += "3080";
    hex += "0500";
    for (int i = 0; i < 200; ++i)
        hex += "0000";
    RecordingLog log3;
    EXPECT_FALSE(decodeHex(hex, nullptr, &log3));
    EXPECT_TRUE(log3.has("nested too deeply"));
}

TEST(DerDecode, Utf8StringsToUnits)
{
    struct Case {
        const char *hex;
        const char *units; // null: refused
    } cases[] = {
        {"0c04f09f9880", "d83dde00"},      // U+1F600 as a surrogate pair
        {"0c0141", "0041"},
        {"0c03e282ac", "20ac"},
        {"0c0180", nullptr},               // stray continuation byte at the end
        {"0c0241c3", nullptr},             // sequence cut by the content's end
        {"0c02c0af", nullptr},             // overlong
        {"0c03eda080", nullptr},           // encoded surrogate
        {"0c05f888808080", nullptr},       // five-byte form
    };
    for (const Case &c : cases) {
        auto item = decodeHex(c.hex);
        if (!c.units) {
            EXPECT_FALSE(item) << c.hex;
            continue;
        }
        ASSERT_TRUE(item) << c.hex;
        std::string units;
        auto *u = static_cast<const uint16_t *>(item->getData());
        for (uint32_t i = 0; i < item->getCount(); ++i) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04x", u[i]);
            units += buf;
        }
        EXPECT_EQ(units, c.units) << c.hex;
        EXPECT_EQ(der(*item), c.hex); // and back, a pair as one four-byte sequence
    }
}

TEST(DerEncode, EdgeCases)
{
    AsnItem seq;
    seq.setSequence();
    seq.appendChild(integer("010203"));
    seq.appendChild(integer("05"));
    EXPECT_EQ(der(seq), "30080203010203020105");

    AsnItem digest;
    digest.setSequence();
    digest.appendOidText("1.2.840.113549.2.5");
    digest.appendNull();
    EXPECT_EQ(der(digest), "300c06082a864886f70d02050500");

    AsnItem set;
    set.setSet();
    set.appendChild(octets("02"));
    set.appendChild(octets("01"));
    EXPECT_EQ(der(set), "3106040101040102");

    AsnItem mixed;
    mixed.setSet();
    mixed.appendChild(integer("01"));
    AsnItem *null = newItem();
    null->setNull();
    mixed.appendChild(null);
    DataBuffer out;
    EXPECT_FALSE(Der::encodeAsnItem(mixed, out));

    const unsigned char bits[] = {1, 0, 1};
    DataBuffer b1, b0;
    ASSERT_TRUE(Der::writeBitString(bits, 3, b1));
    EXPECT_EQ(hexOf(b1), "030205a0");
    ASSERT_TRUE(Der::writeBitString(nullptr, 0, b0));
    EXPECT_EQ(hexOf(b0), "030100");

    const uint16_t euro[] = {0x20AC};
    DataBuffer u;
    ASSERT_TRUE(Der::writeUtf8String(euro, 1, u));
    EXPECT_EQ(hexOf(u), "0c03e282ac");
    const uint16_t lone[] = {0xD800};
    DataBuffer l;
    EXPECT_FALSE(Der::writeUtf8String(lone, 1, l));

    const uint32_t bad[] = {1, 40}, good[] = {2, 40};
    DataBuffer o1, o2;
    EXPECT_FALSE(Der::writeOid(bad, 2, o1));
    ASSERT_TRUE(Der::writeOid(good, 2, o2));
    EXPECT_EQ(hexOf(o2), "060178");

    AsnItem withTagged;
    withTagged.setSequence();
    AsnItem *tagged = newItem();
    const unsigned char x[] = {0x41};
    tagged->setTaggedPrimitive(0, 2, x, 1);
    withTagged.appendChild(tagged);
    withTagged.appendChild(integer("05"));
    EXPECT_EQ(der(withTagged), "3003020105");

    UtcTimeFields z{24, 1, 2, 3, 4, 5, 0, 0, 0}, off{24, 1, 2, 3, 4, 5, 1, 5, 30};
    DataBuffer t1, t2;
    ASSERT_TRUE(Der::writeUtcTime(z, t1));
    ASSERT_TRUE(Der::writeUtcTime(off, t2));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(t1.getData()) + 2, t1.getSize() - 2), "240102030405Z");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(t2.getData()) + 2, t2.getSize() - 2), "240102030405-0530");
    EXPECT_EQ(t2.getSize(), Der::utcTimeSize(off));
}

TEST(DerEncode, SetOrderAndSizes)
{
    Der d;
    DataBuffer a, b, c;
    a.append(fromHex("040100").data(), 3);
    b.append(fromHex("04010000").data(), 4);
    c.append(fromHex("04010001").data(), 4);
    EXPECT_EQ(d.compare(0, &a, &b), 0);
    EXPECT_LT(d.compare(0, &a, &c), 0);

    struct MpCase {
        std::string hex;
        uint32_t size;
    } mps[] = {{"0", 3}, {"7f", 3}, {"80", 4}, {"-80", 3}, {"-81", 4}, {"-ff", 4}, {"-100", 4},
               {std::string(252, 'f'), 129}, {std::string(254, 'f'), 131}, {std::string(256, 'f'), 132}};
    for (const MpCase &m : mps) {
        mp_int v;
        std::string digits = m.hex[0] == '-' ? m.hex.substr(1) : m.hex;
        ZandrelMp::readRadix(v, digits.c_str(), 16);
        v.sign = m.hex[0] == '-' ? 1 : 0;
        EXPECT_EQ(Der::mpIntSize(v), m.size) << m.hex;
    }
    AsnItem seq;
    seq.setSequence();
    mp_int big;
    ZandrelMp::readRadix(big, "80ff", 16);
    LogNull log;
    ASSERT_TRUE(seq.appendMpInt(big, log));
    EXPECT_EQ(der(seq), "300502030080ff");
    big.sign = 1;
    EXPECT_FALSE(seq.appendMpInt(big, log));
}
