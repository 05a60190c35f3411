// Record protection against records made by tls_record_answers.py
// (python3-cryptography): every mode both ways, the lengths of the framing,
// and one failure path with one alert for every damaged record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "crypto/cipher/Crypt.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsKeyDerivation.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
using tlstest::pattern;
namespace rp = TlsRecordProtection;

// Seals and opens TLS records in memory and compares them with known answers. install() gives a
// writer and a reader the same keys from a fixed key block, seal() returns a record's fragment
// without its header, and open() feeds a fragment to a reader. Each parameter set counts its own
// records and the count enters the MAC or the nonce, so a reader must get the records in the order
// they were sealed, starting with a fresh set. Known answers come in pairs: the fragment of a
// 100-byte record, then that of one with secondLen bytes.
struct RecordCase {
    uint32_t suite;
    int32_t minor;
    uint32_t secondLen;
    const char *first;
    const char *second;
};

// With a 20-byte SHA-1 MAC the second lengths leave room for just one padding byte, of value 0: 11
// + 20 + 1 = 32 is two AES blocks, and 3 + 20 + 1 = 24 is three 8-byte blocks. The two GCM rows
// (0xC02F, 0xC030) show the record number as explicit nonce, eight bytes holding 0 in the first
// fragment and 1 in the second.
const RecordCase kRecords[] = {
    {0x002F, 1, 11, "c40715570e9b847a7123d8734cdf283b582d5561b6e9c8ca7f8be23ed762b912d689c71868f766a411f51788c03a49c4064d5a6e7330f41ad7c9f6d4e7958cc2b9e5b83ed8983cb66adf6831b2557b740f4e1391d219f1e8cfa97ac53bae9d959863bddd17b3342c35742eea79aaaf541855bb2488c907cd605d0e448890e60f", "c17d216ce11dff4ebab270c97d41121706083ad039f5e1a2bcaea973d1ae1c10"},
    {0x002F, 3, 11, "db66d7adcde6dd9302046ddf4e7f37ac40d25c1f38e6196dc7a719f43ceefebd14a0ededf76e3939e1f2b48c5547a54cc52f9d7c35c636df83425aa2d3fbfb49ef18a0e3c7202d706470507260402f2d6285ea7321f7fd19ecf1018d1e88f8fcb0d7a0d12c4f414cc41823c8ed82586d1f0457487e77bb18ec9e5c75fbe798e69b2f2f5ddb2570f8b70b737d5f2a7d0c", "14a61c7a509baf13ea530ab6ebdba4cf75a880539d8f9633c02c8dfedc5b96715e6a868b19d8e65d8e37c5e2a30136ed"},
    {0xC028, 3, 11, "9b5b8fd5d99a0f6c84bda265db31576027ba4e777eeb784b0fccbf4e311ac3abfb2e3f8b4f8ecf7bfcf32e983555c532b6c3ffc9431f6bfccae10f9c01dfd56f33c88fb10e04c61485465a93ab3097c0162d62b20ef8f5ea027491be8596407017306a770d694028f0b0b5ff2e6e7b0f4da7ea6b9cc0861a1d10cac2cdccf4c7bbec6863306401190c22d8fb0aca5a1e9c61491d2f029ab0f012740f979dad1c05a387290cb064023f106c0b1ab5fd8c", "f9b12da9f6ccb78ff8d06578c99c5f1a3917c24833e56d5a735ae03c692b99df102eb9b146608e30c8cea62460b0e74ddc023b9ad9e0de5f07ce6b396da1b0d79ebcb441fa2725a227202f715d124b81"},
    {0x003C, 3, 11, "30da75899e82b8475b6198eb84ca27a5ed45ac99f2e812f402995ef0c00d4f92842f803f5e32a5aff3a4cd26606c688d743d28f9bec8cafd22faa55a55fc06aaa5e9eb134792e99b3ae96a42a5c5c4539deac937c6981566363c326cf0ff9304a79555e2f223c462289c5c82e26ad7f14a99a39d16ae989c967374bdb7d3769bf5aa82ab28fd2ec450871d7698c464d26741128983026d1aad3246b5e505fd59", "c64d541a6dcfbd2595bc407d3bc930368b43b5b5a63f68e0b519a752f8599c01cc473b8ce00a4beee6783ba65bf11a0badbea34123338f560bd4280a234dc8f9"},
    {0x000A, 0, 3, "de6d00cfc4f9e635b16aebfc2af9885443d254a26e5af8dde2a39fdefb1cf928e0aa2eb8207ba5ce9ae8f12e2a84cfc3bab14dc6fa4c178caf5f5deada41ef4b84ea30eed28c6c4d51c2cd198b04aee72a5d7e2130a8dff9745c7d42308c6f6ccefb0da703d6fd3bdc32ce784c165ef16e7f7f16b869b616e9802b7fb4e507fd", "ee25f3531ccf0d83e736f466c0622dc4a553cb08e36071ec"},
    {0x000A, 2, 3, "174cd02429f43f0221bbaea6139f7c53f45788bb8ae62d6456c976ee6cf459d795a34a73f803eaf8a290758e7ede66cf2c10474cc9d9b06938787b5b04a1371f95eb38b5b9fff249dfebcdd7b7a79f159c082bdb16ff110e9ef1cf9070d96a4243979b21c51cb9a28f06dcedd5b25dc2bb0d5439cc10fbaba29b692f8c6ffb058f69dae338d72c8f", "e1ac00fb198a3e064447137ae1ab26bf194d8a0d497223c66cec238e40a74443"},
    {0x0009, 1, 3, "50261d94314b5774214530d7b145bad577397ff89bd9389c9bee19e02b5b78f2447bbcebd5937dea2e0a89e192e05d2281c325a636a50f0610a98acf6b394dd92d0051f51653904f0ca53fc5fa1062d94ffecb50e7a651e704fa21c1c3faddf86490f42b4bae363b5b3dfd487345aa2ff205b2c2cc6417c11c9b72f5cddaa20d", "b02319f35cdce64ea9276610c90fb6d9f1ea678b783e252e"},
    {0x0005, 3, 3, "c4e1f1277d2e14e83d01e75768e38ae6b2dc6f1ce661e09c9d5b1a2569ac80e0f7b5c8901ec15846a2f748ebb18e18f2f58558b8c1e4060a9d1f1f7f2257e26e62372f9304b96f234356173166172927a3f4bf4fd255821e2eac09066b889b8cf18abbf14012fa714bb0a4c91c50ccd48c3a7d13bad741f9", "b7449257c46c6f0b1ef41bdba93c4c418d2764d93d8460"},
    {0x0004, 0, 3, "bb85edd160a2f076c4772122748eddf9bc4b89edf60b8feb9eebdfe40fb33cab96619c880182cd782e659aab27169135f757b81d62b7f91176caae89ae0c4d1ec0f07ba3f88bb063111ff9e728356668c6a80b4f874fbd983980519c370a06e4c3b6c07b902948692f76db79a554847dc6bb4e94", "ea1b8102b9b54c827bf8e5cf8d871455241e4b"},
    {0xC02F, 3, 3, "00000000000000000914ce6b34e3421bce99788620b3c7aa5e72889992c221eaaa2c8c3e780e29d1dbb690a4326fa16bea330fddc304189f1e60188c714cbd7bad2d33f7c7c451007ea42d8e2e850fe42c13e631995d2b5383c4f9a63eb0a23cccf187856c18cf2fbf0766c6bc767545754c0fde163ff4fcca47bfe2", "000000000000000181b9e9ff6c904f3ab29ca263777c6b098fcf28"},
    {0xC030, 3, 3, "0000000000000000eedd86d7fa273fb83880c8b8d48aadb01c272a4a0dbaa1d3d259e451e32917d5c6c5a8a64f13b57d0ebb26155c13bffc20bf97d3cf388328736c6d7a8f7b99cf3a1797abe99cd2284bb24e64dc2ca77666c9903c6ece3d3cbff432f1eb810de2f450f5b1a0279d7ca951f6d63a70509bd72ff5f8", "0000000000000001f5fb274c3e4f0093bbe8a3c698749ce28f9e19"},
    {0xCCA8, 3, 3, "dbd113bd07b1f5620ebe9528809c8e0cda24ffb2c97d403f8545c8c83715f49e19c26050fe6654c0e2ee608dd98bbd49182b205cb3955f0b885817edcc819043a8435d464eb7c03f2f9baa2dac87b9a37bc2951e855ee8f7b8c22f6b6544c98245ae35937500ed43fb3225a1d9c77c739e3900b0", "2c2ade45f2e02dec6c07748dff2be51b636fab"},
};

// An unknown id is reported as a test failure, but the empty suite is returned so that callers
// still get a valid reference.
const TlsCipherSuite &suiteById(uint32_t id)
{
    const TlsCipherSuite *s = TlsCipherSuites::findById(uint8_t(id >> 8), uint8_t(id));
    EXPECT_NE(s, nullptr);
    return s ? *s : TlsCipherSuites::empty();
}

// The client's write keys (and the server's matching read keys) of the script's key block.
void install(TlsSecurityParams &p, uint32_t id, bool encrypting)
{
    static unsigned char block[kTlsKeyBlockLen];
    // Byte i is 13 * i + 1 cut to eight bits: 1, 14, 27, and at i = 20 the value 261 is stored as
    // 5. The known answers depend on this formula, so changing it breaks every row.
    for (uint32_t i = 0; i < kTlsKeyBlockLen; ++i)
        block[i] = static_cast<unsigned char>(13 * i + 1);
    RecordingLog log;
    const TlsCipherSuite &s = suiteById(id);
    // Both sides take the client's pieces, so a writer and a reader match; encrypting only picks
    // the operation. A failed ASSERT leaves just this helper, and the test goes on with a set that
    // has no keys.
    ASSERT_TRUE(p.installKeys(s, TlsKeyDerivation::directionKeys(s, block, true), encrypting, log));
}

Bytes seal(TlsSecurityParams &p, int32_t minor, const Bytes &data)
{
    RecordingLog log;
    EXPECT_TRUE(rp::sealRecord(p, kTlsRecordApplicationData, 3, minor, data.data(), uint32_t(data.size()), log));
    const unsigned char *r = p.m_recordOut.getData();
    // The header's last two bytes hold the fragment length, high byte first: 144 is 0x00 0x90. The
    // check also shows that the buffer holds one record, the earlier one having been replaced.
    EXPECT_EQ(p.m_recordOut.getSize(), kTlsRecordHeaderLen + ((uint32_t(r[3]) << 8) | r[4]));
    // The five header bytes are left out, so the result compares directly with the fragments in
    // kRecords. It has to be a copy, since the next seal with this set reuses the buffer.
    return Bytes(r + kTlsRecordHeaderLen, r + p.m_recordOut.getSize());
}

bool open(TlsSecurityParams &p, int32_t minor, const Bytes &fragment, Bytes &content, int32_t &alert,
          RecordingLog &log, int32_t type = kTlsRecordApplicationData)
{
    DataBuffer f;
    f.append(fragment.data(), uint32_t(fragment.size()));
    // The type and version in this header go into the MAC or the tag check, which is why a test
    // can make a sound record fail by passing another type.
    const TlsRecordHeader h{type, 3, minor, uint32_t(fragment.size())};
    const bool ok = rp::openFragment(p, h, f, alert, log);
    // openFragment works in place, so f holds the content afterwards. It is copied out on failure
    // too, which means content is only meaningful when the result is true.
    content.assign(f.getData(), f.getData() + f.getSize());
    return ok;
}

std::string errorsOf(const RecordingLog &log)
{
    std::string all;
    for (const std::string &e : log.errors)
        all += e + "\n";
    return all;
}

// CBC records carry their own IV from TLS 1.1 (minor 2) on. Before that the IV is the last cipher
// block of the previous record, so the output is fixed by the keys and can be compared byte for
// byte.
bool hasExplicitIv(const RecordCase &c)
{
    return suiteById(c.suite).mode == kTlsModeCbc && c.minor >= 2;
}

TEST(TlsRecordProtection, MatchesAnIndependentImplementation)
{
    for (const RecordCase &c : kRecords) {
        SCOPED_TRACE(suiteById(c.suite).name + std::string(" minor ") + std::to_string(c.minor));
        const Bytes data1 = pattern(100, 0x30), data2 = pattern(c.secondLen, 0x90);
        const Bytes want1 = hex(c.first), want2 = hex(c.second);
        // Two readers are needed because each counts from 0: one opens the known answers, the
        // other the writer's own records.
        TlsSecurityParams writer, reader, ownReader;
        install(writer, c.suite, true);
        install(reader, c.suite, false);
        install(ownReader, c.suite, false);
        // The declarators are evaluated from left to right, so got1 is record 0 and got2 record 1.
        const Bytes got1 = seal(writer, c.minor, data1), got2 = seal(writer, c.minor, data2);
        // With an explicit IV the records differ in their random first block, not in length.
        if (hasExplicitIv(c)) {
            EXPECT_EQ(got1.size(), want1.size());
            EXPECT_EQ(got2.size(), want2.size());
        } else {
            EXPECT_EQ(got1, want1);
            EXPECT_EQ(got2, want2);
        }
        EXPECT_EQ(writer.seqNum(), 2u);
        Bytes content;
        int32_t alert = -1;
        RecordingLog log;
        ASSERT_TRUE(open(reader, c.minor, want1, content, alert, log)) << errorsOf(log);
        EXPECT_EQ(content, data1);
        ASSERT_TRUE(open(reader, c.minor, want2, content, alert, log)) << errorsOf(log);
        EXPECT_EQ(content, data2);
        EXPECT_EQ(reader.seqNum(), 2u);
        // For rows with an explicit IV only the lengths were compared above; opening the writer's
        // records here is what proves their content.
        ASSERT_TRUE(open(ownReader, c.minor, got1, content, alert, log)) << errorsOf(log);
        EXPECT_EQ(content, data1);
        ASSERT_TRUE(open(ownReader, c.minor, got2, content, alert, log)) << errorsOf(log);
        EXPECT_EQ(content, data2);
    }
}

TEST(TlsRecordProtection, FragmentLengths)
{
    struct Len {
        uint32_t suite;
        int32_t minor;
        uint32_t data, fragment;
    };
    const Len rows[] = {
        {0x002F, 3, 100, 144}, // explicit IV 16 + 100 + MAC 20 = 136, 8 bytes of padding
        {0x002F, 1, 100, 128}, // 120 and 8 bytes of padding, no explicit IV
        {0x002F, 1, 11, 32},   // 31 + one padding byte of value 0
        {0xC02F, 3, 100, 124}, // explicit nonce 8 + 100 + tag 16
        {0xCCA8, 3, 100, 116}, // 100 + tag 16
        {0x0005, 3, 100, 120}, // RC4: data and MAC
    };
    for (const Len &r : rows) {
        SCOPED_TRACE(r.suite);
        TlsSecurityParams w;
        install(w, r.suite, true);
        // A new set for each row makes this its first record. The size is the fragment's alone,
        // without the five header bytes.
        EXPECT_EQ(seal(w, r.minor, pattern(r.data, 1)).size(), r.fragment);
    }
    // A fresh set sends in the clear and still counts records.
    TlsSecurityParams fresh;
    RecordingLog log;
    const unsigned char alert[2] = {1, 0};
    ASSERT_TRUE(rp::sealRecord(fresh, kTlsRecordAlert, 3, 3, alert, 2, log));
    // The length 7 is given because the expected bytes contain zeros: a five-byte header
    // announcing 2 bytes, then the alert unchanged.
    EXPECT_TRUE(fresh.m_recordOut.equalsBytes("\x15\x03\x03\x00\x02\x01\x00", 7));
    EXPECT_EQ(fresh.seqNum(), 1u);
    // More than one record's worth of data is refused.
    Bytes big(kTlsMaxFragment + 1, 7);
    EXPECT_FALSE(rp::sealRecord(fresh, kTlsRecordApplicationData, 3, 3, big.data(), uint32_t(big.size()), log));
    // The refused record uses up no number. Had it done so, the peer, which never saw that record,
    // would check the next one against a different count.
    EXPECT_EQ(fresh.seqNum(), 1u);
}

TEST(TlsRecordProtection, Headers)
{
    RecordingLog log;
    TlsRecordHeader h{};
    int32_t alert = -1;
    // The top bit of the length is not part of it.
    ASSERT_TRUE(rp::parseHeader(reinterpret_cast<const unsigned char *>("\x17\x03\x03\x80\x05"), h, alert, log));
    // The length bytes 0x80 0x05 read as 0x8005; without the top bit that is 5.
    EXPECT_EQ(h.type, 23);
    EXPECT_EQ(h.minor, 3);
    EXPECT_EQ(h.length, 5u);
    ASSERT_TRUE(rp::parseHeader(reinterpret_cast<const unsigned char *>("\x16\x03\x01\x48\x00"), h, alert, log));
    // 0x4800 is 18,432, that is 16,384 bytes of content plus 2,048 for protection. It is the
    // largest length accepted, and 0x4801 below is the first one refused.
    EXPECT_EQ(h.length, kTlsMaxCiphertext);
    EXPECT_FALSE(rp::parseHeader(reinterpret_cast<const unsigned char *>("\x16\x03\x01\x48\x01"), h, alert, log));
    EXPECT_EQ(alert, kTlsAlertRecordOverflow);
    // Content above 16,384 bytes is refused even unprotected.
    TlsSecurityParams fresh;
    // The header would let 16,385 bytes through, as they are below 18,432. The tighter limit on
    // content is therefore a separate check in openFragment, and a refusal there leaves the count
    // at 0.
    Bytes content;
    EXPECT_FALSE(open(fresh, 3, Bytes(kTlsMaxFragment + 1, 0), content, alert, log));
    EXPECT_EQ(alert, kTlsAlertRecordOverflow);
    EXPECT_EQ(fresh.seqNum(), 0u);
}

// Every damaged record fails alike: bad_record_mac, no content, the sequence number kept.
TEST(TlsRecordProtection, DamagedRecordsFailAlike)
{
    for (const RecordCase &c : kRecords) {
        SCOPED_TRACE(suiteById(c.suite).name + std::string(" minor ") + std::to_string(c.minor));
        const Bytes rec = hex(c.first);
        // Steps of 7 keep the run short and, since 7 shares no factor with the block sizes 8 and
        // 16, fall on changing places within a block: IV or nonce, data, MAC or tag, and padding.
        for (size_t i = 0; i < rec.size(); i += 7) {
            // A fresh reader each time, as the fragment is record 0 and a failed attempt may
            // already have moved the cipher state on.
            TlsSecurityParams reader;
            install(reader, c.suite, false);
            Bytes bad = rec, content;
            bad[i] ^= 0x01;
            int32_t alert = -1;
            RecordingLog log;
            EXPECT_FALSE(open(reader, c.minor, bad, content, alert, log)) << i;
            EXPECT_EQ(alert, kTlsAlertBadRecordMac) << i;
            EXPECT_EQ(reader.seqNum(), 0u);
        }
        // A record read under another type or version fails its MAC or tag as well.
        TlsSecurityParams reader;
        install(reader, c.suite, false);
        Bytes content;
        int32_t alert = -1;
        RecordingLog log;
        // The record was sealed as application data. Nothing in the fragment is changed, but the
        // type is covered by the MAC or tag, so claiming a handshake record must fail.
        EXPECT_FALSE(open(reader, c.minor, rec, content, alert, log, kTlsRecordHandshake));
        EXPECT_EQ(alert, kTlsAlertBadRecordMac);
        // Truncated to nothing, or to less than the MAC or tag.
        for (size_t keep : {size_t(0), size_t(8), rec.size() - 1}) {
            // Eight bytes are fewer than the shortest MAC or tag here, 16 bytes. Dropping just the
            // last byte leaves a CBC fragment that is no whole number of blocks, and cuts the MAC
            // or tag short in the other modes.
            TlsSecurityParams r2;
            install(r2, c.suite, false);
            EXPECT_FALSE(open(r2, c.minor, Bytes(rec.begin(), rec.begin() + keep), content, alert, log)) << keep;
            EXPECT_EQ(alert, kTlsAlertBadRecordMac) << keep;
        }
    }
}

// A CBC record whose padding is wrong and one whose MAC is wrong, both properly
// encrypted, give the same error and the same alert: no padding oracle.
TEST(TlsRecordProtection, BadPaddingAndBadMacLookTheSame)
{
    const TlsCipherSuite &s = suiteById(0x002F);
    // Builds the record by hand, since sealRecord only makes correct padding and MACs. The layout
    // is the one for 0x002F at minor 3: IV, data, MAC, padding, 96 bytes less the 0 left over, all
    // encrypted with the writer's keys.
    auto craft = [&](bool spoilPadding, bool spoilMac) {
        TlsSecurityParams w;
        install(w, s.id, true);
        const Bytes data = pattern(40, 3);
        unsigned char mac[48];
        // The writer is fresh, so the MAC covers record number 0, which is also what the fresh
        // reader below expects.
        const uint32_t macLen = rp::computeRecordMac(w, kTlsRecordApplicationData, 3, 3, data.data(), 40, mac);
        Bytes plain = pattern(16, 0xA0); // explicit IV
        plain.insert(plain.end(), data.begin(), data.end());
        plain.insert(plain.end(), mac, mac + macLen);
        if (spoilMac)
            plain.back() ^= 0x40;
        // 16 + 40 + 20 = 76: padding length 3, four bytes.
        plain.insert(plain.end(), {3, 3, 3, 3});
        // With the IV block the text is 16 + 76 + 4 - 16 = 80 bytes, so index 77 is the second of
        // the four padding bytes. The last byte still says 3, so the MAC is found in its right
        // place and only the padding is wrong.
        if (spoilPadding)
            plain[plain.size() - 3] = 2;
        RecordingLog log;
        DataBuffer out;
        // The IV block is encrypted as if it were data, starting from a zero chain block. Its
        // cipher block then chains into the first data block, and the reader uses it as the IV, so
        // its own plain value does not matter.
        std::fill(std::begin(w.m_cryptContext.m_chainBlock), std::end(w.m_cryptContext.m_chainBlock), 0);
        EXPECT_TRUE(w.m_crypt->encryptSegment(&w.m_cryptContext, w.m_symSettings, plain.data(),
                                              uint32_t(plain.size()), out, log));
        return Bytes(out.getData(), out.getData() + out.getSize());
    };
    // Filled in loop order: 0 for the sound record, 1 for wrong padding, 2 for a wrong MAC.
    std::string errors[3];
    int i = 0;
    for (auto [pad, mac] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        TlsSecurityParams reader;
        install(reader, s.id, false);
        Bytes content;
        int32_t alert = -1;
        RecordingLog log;
        const bool ok = open(reader, 3, craft(pad, mac), content, alert, log);
        EXPECT_EQ(ok, !pad && !mac);
        EXPECT_EQ(alert, ok ? kTlsAlertNone : kTlsAlertBadRecordMac);
        errors[i++] = errorsOf(log);
    }
    // Wrong padding is reported as a MAC error too. A message or alert of its own would tell the
    // sender which check had failed, and that is enough to recover plaintext step by step.
    EXPECT_EQ(errors[1], "Invalid MAC\n");
    EXPECT_EQ(errors[1], errors[2]);
}

// AEAD records of every size through one reader, the buffers it decrypts
// into traded with the records; one whose tag fails leaves none of what it
// decrypted in the reader.
TEST(TlsRecordProtection, AeadRecordsInTurnAndFailedTagsWiped)
{
    for (uint32_t suite : {0xC02Fu, 0xC030u, 0xCCA8u}) {
        SCOPED_TRACE(suiteById(suite).name);
        TlsSecurityParams w, r;
        install(w, suite, true);
        install(r, suite, false);
        RecordingLog log;
        Bytes content;
        int32_t alert = -1;
        // Long and short records alternate so that the traded buffers have to shrink and grow. If
        // a size were not reset, the one-byte record would come back with remains of the 16,384
        // bytes before it.
        for (size_t len : {size_t(16384), size_t(1), size_t(5000), size_t(16384), size_t(0), size_t(300)}) {
            const Bytes data = pattern(len, unsigned(len));
            ASSERT_TRUE(open(r, 3, seal(w, 3, data), content, alert, log)) << errorsOf(log);
            EXPECT_EQ(content, data) << len;
        }
        // In all three suites the tag is at the end of the fragment, so flipping a bit of the last
        // byte spoils the tag and leaves the encrypted data as it was.
        Bytes forged = seal(w, 3, pattern(4000, 0x41));
        forged.back() ^= 0x01;
        EXPECT_FALSE(open(r, 3, forged, content, alert, log));
        EXPECT_EQ(alert, kTlsAlertBadRecordMac);
        // The scan runs over the capacity, not the size, because decrypted bytes could remain
        // behind the end of a buffer that was merely shortened. If the buffer has no memory at all
        // the pointer is null and the loop does not run.
        const unsigned char *left = r.m_fragment.getData();
        size_t nonZero = 0;
        for (uint32_t i = 0; left && i < r.m_fragment.getCapacity(); ++i)
            nonZero += left[i] != 0;
        EXPECT_EQ(nonZero, 0u);
    }
}

TEST(TlsRecordProtection, AeadEdgeCases)
{
    RecordingLog log;
    Bytes content;
    int32_t alert = -1;
    TlsSecurityParams gcm;
    install(gcm, 0xC02F, false);
    // A GCM fragment needs at least 24 bytes, 8 of explicit nonce and 16 of tag, so 23 is the
    // longest that is too short. It gets the same alert as a wrong tag; only the log tells the two
    // apart.
    EXPECT_FALSE(open(gcm, 3, Bytes(23, 0), content, alert, log));
    EXPECT_EQ(alert, kTlsAlertBadRecordMac);
    EXPECT_TRUE(log.hasError("GCM fragment not large enough."));
    // An empty record is valid: only its tag.
    TlsSecurityParams w, r;
    install(w, 0xCCA8, true);
    install(r, 0xCCA8, false);
    const Bytes empty = seal(w, 3, Bytes{});
    // This suite sends no explicit nonce, so nothing but the 16-byte tag is left. The reader must
    // take that as success with empty content, not as a record that is too short.
    EXPECT_EQ(empty.size(), 16u);
    ASSERT_TRUE(open(r, 3, empty, content, alert, log)) << errorsOf(log);
    EXPECT_TRUE(content.empty());
}

} // namespace
