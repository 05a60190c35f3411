// The hash registry by id, name and OID; HMAC's standard vectors and buffer-set
// form; the name vocabulary of ciphers, hashes and MACs; and digests of a
// source whose read fails.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/crypto/CipherHarness.h"
#include "core/buffers/ZdBufferSet.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/cipher/AlgorithmNames.h"
#include "core/strings/XString.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/Md4.h"
#include "crypto/mac/Hmac.h"
#include "os/io/MemoryDataSource.h"

using namespace cryptotest;

namespace {

// Checks the numeric hash ids that tie the registry, HMAC and the name tables together. digestHex
// gives the plain one-call digest, which serves as the reference for the buffer-set form, while
// data sources are compared with doHashRaw directly. Two helpers support the registry tests: one
// records the arcs of an OID, the other is a source that fails part-way. The name tests fix which
// spellings are accepted and what unknown or empty input falls back to, and these fallbacks differ
// from one lookup to the next.
std::string digestHex(int id, const std::string &msg)
{
    // 64 bytes hold the longest digest, SHA-512. Only the first hashLen(id) bytes are read back,
    // because shorter digests leave the rest unset.
    unsigned char out[64];
    _zdHash::doHashRaw(msg.data(), uint32_t(msg.size()), id, out);
    return toHex(out, _zdHash::hashLen(id));
}

// Receives the arcs that hashOidToAsn delivers through setArcs. There is room for ten; the SHA-256
// OID has nine and the MD5 OID six. Both fields keep their old values when setArcs is not called,
// which the test uses to see that a refused id changes nothing.
struct ArcsCapture {
    int arcs[10] = {};
    int count = 0;
    void setArcs(const int *a, int n)
    {
        std::memcpy(arcs, a, sizeof(int) * size_t(n));
        count = n;
    }
};

// Hands out its bytes, then fails every read after the first `good` bytes.
class FailingSource : public MemoryDataSource {
public:
    explicit FailingSource(uint32_t good) : m_good(good) {}
    bool readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &endOfStream, _zdIoParams &params,
                   uint32_t waitMs, LogBase &log) override
    {
        // The failure is reported as a false return with a log entry and not as the end of the
        // stream, so a digest of the bytes read so far must not pass for a finished one.
        if (getPosition() >= int64_t(m_good)) {
            numRead = 0;
            log.logError("disk went away");
            return false;
        }
        // Cuts the request so that no read crosses the limit. With a limit of 30000 and a position
        // of 28000, a request for 4096 bytes gets 2000, and the next call fails.
        uint32_t room = m_good - uint32_t(getPosition());
        return MemoryDataSource::readChunk(dest, maxCount < room ? maxCount : room, numRead, endOfStream, params,
                                           waitMs, log);
    }

private:
    uint32_t m_good;
};

} // namespace

TEST(HashRegistry, NamesOidsLengthsAndDisplayNames)
{
    // The lookup ignores case, dashes and outer blanks. A missing name means SHA-1 (id 1), but an
    // unknown one gives kHashInvalid, so a misspelt name is not silently hashed with SHA-1.
    const struct {
        const char *name;
        int id;
    } kNames[] = {{"  SHA-384 ", 2}, {"Sha-512", 3},       {"MD-5", 5},      {"sha1Digest", 1}, {"SHA-256", 7},
                  {"sha256WithRSAEncryption", 7},  {"hmac-sha1", 1}, {"GOST R 34.11-94", 13}, {"", 1},
                  {" \t", 1}, // only blanks: the empty name
                  {"ripemd160", kHashInvalid},     {"sha224", kHashInvalid}, {"haval", kHashInvalid},
                  {"whirlpool", kHashInvalid}};
    for (auto &n : kNames)
        EXPECT_EQ(_zdHash::hashIdFromName(n.name), n.id) << "'" << n.name << "'";
    EXPECT_EQ(_zdHash::hashIdFromName(nullptr), 1);

    // OIDs are matched exactly: the SHA-256 OID with a trailing blank is not recognised. Unlike
    // names, unknown OIDs fall back to id 1, so a caller cannot tell them from SHA-1 by the
    // result.
    const struct {
        const char *oid;
        int id;
    } kOids[] = {{"1.3.14.3.2.26", 1},          {"1.2.840.113549.2.5", 5},     {"1.2.840.113549.2.2", 4},
                 {"2.16.840.1.101.3.4.2.1", 7}, {"2.16.840.1.101.3.4.2.2", 2}, {"2.16.840.1.101.3.4.2.3", 3},
                 {"2.16.840.1.101.3.4.2.4", 1}, {"2.16.840.1.101.3.4.2.1 ", 1}, {"", 1}};
    for (auto &o : kOids) {
        StringBuffer sb;
        sb.append(o.oid);
        EXPECT_EQ(_zdHash::hashIdFromOid(sb), o.id) << "'" << o.oid << "'";
    }
    ArcsCapture oid;
    ASSERT_TRUE(_zdHash::hashOidToAsn(7, oid));
    EXPECT_EQ(oid.count, 9);
    EXPECT_EQ(oid.arcs[8], 1);
    ASSERT_TRUE(_zdHash::hashOidToAsn(5, oid));
    EXPECT_EQ(oid.count, 6);
    // The capture still holds the six arcs of the MD5 call, so a count of 6 shows that the refusal
    // did not touch it.
    EXPECT_FALSE(_zdHash::hashOidToAsn(10, oid));
    EXPECT_EQ(oid.count, 6) << "left as it was";

    // Pairs of id and digest length in bytes. Ids without a length of their own, such as -3,
    // report 16.
    const int kLens[][2] = {{0, 16}, {1, 20}, {2, 48}, {3, 64}, {4, 16},  {5, 16},  {6, 16},   {7, 32},
                            {8, 16}, {9, 16}, {10, 20}, {11, 32}, {12, 40}, {13, 16}, {14, 16}, {15, 12}, {-3, 16}};
    for (auto &l : kLens)
        EXPECT_EQ(_zdHash::hashLen(l[0]), uint32_t(l[1])) << l[0];
    StringBuffer name;
    name.append("old text");
    // The display name replaces the old text, whereas hashNameFromId further down appends to it.
    _zdHash::hashDisplayName(8, name);
    EXPECT_STREQ(name.getString(), "None");
    _zdHash::hashDisplayName(2, name);
    EXPECT_STREQ(name.getString(), "SHA-384");
}

TEST(HashRegistry, CutIdsBufferSetsAndDataSources)
{
    std::string sha1Abc = digestHex(1, "abc");
    // These ids have no digest of their own in doHashRaw. They give SHA-1 cut to hashLen(id): 16
    // bytes, or 32 hex digits, for 13 and for the unknown 99, and 12 bytes, or 24 digits, for 15.
    EXPECT_EQ(digestHex(13, "abc"), sha1Abc.substr(0, 32));
    EXPECT_EQ(digestHex(15, "abc"), sha1Abc.substr(0, 24));
    EXPECT_EQ(digestHex(99, "abc"), sha1Abc.substr(0, 32));
    DataBuffer appended;
    _zdHash::doHash("abc", 3, 15, appended);
    EXPECT_EQ(appended.getSize(), 12u);

    for (int id = 1; id <= 15; ++id) {
        _zdBufferSet set;
        set.m_pointers[0] = (const unsigned char *)"ab";
        set.m_lengths[0] = 2;
        set.m_pointers[1] = (const unsigned char *)"c";
        set.m_lengths[1] = 1;
        set.m_count = 2;
        unsigned char out[64];
        // The pieces "ab" and "c" must hash like "abc", so no separator or length may slip in
        // between them.
        _zdHash::hashBufferSet(set, id, out);
        EXPECT_EQ(toHex(out, _zdHash::hashLen(id)), digestHex(id, "abc")) << id;
        // The pointers and lengths stay filled in. A count of 0 alone must make the set hash as
        // empty input.
        set.m_count = 0;
        _zdHash::hashBufferSet(set, id, out);
        EXPECT_EQ(toHex(out, _zdHash::hashLen(id)), digestHex(id, "")) << id;
    }

    Bytes data = pseudoRandom(50000, 3);
    // Leaves out 6, 13 and 14, which hashDataSource refuses, as the last loop of this test shows.
    // Id 15 stays in and gives its 12-byte digest here too.
    for (int id : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15}) {
        MemoryDataSource src;
        src.setSourceData(data.data(), uint32_t(data.size()));
        DataBuffer out, copy;
        RecordingLog log;
        // The optional third argument receives a copy of the bytes as they are read, so a caller
        // can hash and keep a stream in a single pass.
        ASSERT_TRUE(_zdHash::hashDataSource(src, id, &copy, out, nullptr, log)) << id;
        unsigned char expect[64];
        _zdHash::doHashRaw(data.data(), uint32_t(data.size()), id, expect);
        EXPECT_EQ(toHex(out.getData(), out.getSize()), toHex(expect, _zdHash::hashLen(id))) << id;
        EXPECT_EQ(copy.getSize(), data.size());

        // A read that fails part-way is a failure for every digest, MD5, MD4 and MD2 included.
        FailingSource bad(30000);
        bad.setSourceData(data.data(), uint32_t(data.size()));
        DataBuffer none;
        EXPECT_FALSE(_zdHash::hashDataSource(bad, id, nullptr, none, nullptr, log)) << id;
        EXPECT_EQ(none.getSize(), 0u) << id;
    }
    MemoryDataSource empty;
    DataBuffer out;
    RecordingLog log;
    ASSERT_TRUE(_zdHash::hashDataSource(empty, 5, nullptr, out, nullptr, log));
    EXPECT_EQ(toHex(out.getData(), out.getSize()), "d41d8cd98f00b204e9800998ecf8427e");
    // doHashRaw accepts 13, but the data-source form does not. The position check shows that the
    // id is judged before the first read, so a refused call leaves the source usable from its
    // start.
    for (int id : {6, 13, 0, 14}) {
        MemoryDataSource src;
        src.setSourceData(data.data(), 10);
        // Emptied first, so that a message from an earlier pass cannot satisfy the search below.
        log.errors.clear();
        EXPECT_FALSE(_zdHash::hashDataSource(src, id, nullptr, out, nullptr, log));
        EXPECT_NE(log.errors.find("Invalid hash algorithm ID"), std::string::npos);
        EXPECT_EQ(src.getPosition(), 0) << "nothing is read";
    }
}

TEST(Hmac, StandardVectorsAndBufferSets)
{
    const std::string k20(20, '\x0b'), kAA(20, '\xaa'), kAA131(131, '\xaa'), kAA80(80, '\xaa'), d50(50, '\xdd');
    const std::string bigKeyMsg = "Test Using Larger Than Block-Size Key - Hash Key First";
    // Keys and data are std::string, so their lengths come from size(). An 80-byte key is over the
    // 64-byte block of MD5 and SHA-1, and a 131-byte key is over the 128-byte block of SHA-512 as
    // well.
    const struct {
        int id;
        std::string key, data;
        const char *mac;
    } kVectors[] = {
        // RFC 2202
        {5, std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {5, "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {5, kAA80, bigKeyMsg, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {1, k20, "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {1, "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {1, kAA80, bigKeyMsg, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        // RFC 4231 test cases 1 and 6 (a 131-byte key is hashed first)
        {7, k20, "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {2, k20, "Hi There",
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6"},
        {3, k20, "Hi There",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {7, kAA131, bigKeyMsg, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {3, kAA131, bigKeyMsg,
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        // RFC 2286
        {10, k20, "Hi There", "24cb4bd67d20fc1a5d2ed7732dcc39377f0a5668"},
        {10, "Jefe", "what do ya want for nothing?", "dda6c0213a485a9e24f4742064a7f033b43c4069"},
        {9, std::string(16, '\x0b'), "Hi There", "fbf61f9492aa4bbf81c172e84e0734db"},
    };
    for (auto &v : kVectors) {
        DataBuffer out;
        ASSERT_TRUE(Hmac::doHMAC(v.data.data(), uint32_t(v.data.size()), v.key.data(), int(v.key.size()), v.id, out));
        EXPECT_EQ(toHex(out.getData(), out.getSize()), v.mac) << "id " << v.id << " key " << v.key.size();
    }
    unsigned char fixed[48], general[48];
    // Mind the argument order: hmacSha384 takes the key before the data, doHMACRaw the data before
    // the key. Id 2 is SHA-384, so both calls must give the same 48 bytes.
    ASSERT_TRUE(Hmac::hmacSha384("key", 3, "data", 4, fixed));
    ASSERT_TRUE(Hmac::doHMACRaw("data", 4, "key", 3, 2, general));
    EXPECT_EQ(toHex(fixed, 48), toHex(general, 48));
    EXPECT_FALSE(Hmac::doHMACRaw("data", 4, "key", 3, 7, nullptr));

    // MD2 hashes its 16-byte block: a 17-byte key is replaced by its digest.
    std::string key17(17, 'k');
    unsigned char md2Key[16], a[16], b[16];
    _zdHash::doHashRaw(key17.data(), 17, 4, md2Key);
    // HMAC shortens a key only when it is longer than the block. If MD2 were given a 64-byte block
    // here, the 17-byte key would just be padded with zeros and the two MACs would differ.
    Hmac::doHMACRaw("msg", 3, key17.data(), 17, 4, a);
    Hmac::doHMACRaw("msg", 3, md2Key, 16, 4, b);
    EXPECT_EQ(toHex(a, 16), toHex(b, 16));

    // The SSH form: piece 0 reserved, then the sequence number and the packet.
    Bytes packet = pseudoRandom(300, 5);
    const unsigned char seq[4] = {0, 0, 1, 2};
    Bytes joined(seq, seq + 4);
    joined.insert(joined.end(), packet.begin(), packet.end());
    LogNull log;
    for (int id : {1, 3, 5, 7, 10}) {
        _zdBufferSet set;
        set.m_pointers[1] = seq;
        set.m_lengths[1] = 4;
        set.m_pointers[2] = packet.data();
        set.m_lengths[2] = uint32_t(packet.size());
        // The count includes the reserved piece 0, which the caller leaves unset. The MAC must
        // cover only pieces 1 and 2, here 4 + 300 bytes.
        set.m_count = 3;
        DataBuffer viaSet, viaBytes;
        ASSERT_TRUE(Hmac::doHMACBufferSet(set, "sshkey", 6, id, viaSet, log));
        ASSERT_TRUE(Hmac::doHMAC(joined.data(), uint32_t(joined.size()), "sshkey", 6, id, viaBytes));
        EXPECT_EQ(toHex(viaSet.getData(), viaSet.getSize()), toHex(viaBytes.getData(), viaBytes.getSize())) << id;
    }
}

TEST(AlgorithmNames, CipherHashAndMacVocabulary)
{
    // Case and outer blanks do not matter, but underscores and dashes do: blowfish_old is 3 while
    // Blowfish-Old is unknown. Unknown names give 0, and an empty or null name means AES (2).
    const struct {
        const char *name;
        int id;
    } kCiphers[] = {{"AES", 2},          {" aes ", 2},        {"Rijndael", 2},    {"rjindael", 2},
                    {"Triple-DES", 7},   {"3DES", 7},         {"ARCFOUR128", 9},  {"arc4", 9},
                    {"RC4", 9},          {"chacha20-poly1305", 12}, {"blowfish", 6}, {"blowfish2", 6},
                    {"blowfish_old", 3}, {"pbes2", 11},       {"none", 5},        {"", 2},
                    {"aes-256", 0},      {"des-ede3", 0},     {"Blowfish-Old", 0}, {"serpent", 0}};
    for (auto &c : kCiphers)
        EXPECT_EQ(cipherIdFromName(c.name), c.id) << "'" << c.name << "'";
    EXPECT_EQ(cipherIdFromName(nullptr), 2);
    for (int id = 1; id <= 12; ++id) {
        StringBuffer sb;
        ASSERT_TRUE(cipherNameFromId(id, sb));
        // The name written for an id must be one the lookup reads back as that same id, so a
        // changed spelling in one table has to be matched in the other.
        EXPECT_EQ(cipherIdFromName(sb.getString()), id) << sb.getString();
    }
    StringBuffer keep;
    keep.append("x");
    EXPECT_FALSE(cipherNameFromId(13, keep));
    EXPECT_STREQ(keep.getString(), "x");

    // This lookup knows more than hashIdFromName: haval is 6 here but invalid there. Unknown names
    // give 0, and a blank inside a name is not skipped, so "SHA 256" is not found.
    const struct {
        const char *name;
        int id;
    } kHashes[] = {{"SHA-256", 7}, {"sha256", 7},  {"GOST R 34.11-94", 13}, {"RIPEMD-160", 10}, {"md4", 8},
                   {"haval", 6},   {"", 1},        {"SHA 256", 0},           {"sha224", 0}};
    for (auto &h : kHashes)
        EXPECT_EQ(hashIdFromNameAll(h.name), h.id) << "'" << h.name << "'";
    for (int id = 1; id <= 13; ++id) {
        StringBuffer sb;
        ASSERT_TRUE(hashNameFromId(id, sb));
        EXPECT_EQ(hashIdFromNameAll(sb.getString()), id) << sb.getString();
    }
    StringBuffer appendTo;
    appendTo.append("hash=");
    // An unknown hash id returns false and yet appends "sha1", unlike cipherNameFromId, which
    // leaves the text alone. The caller has to look at the return value to notice the fallback.
    EXPECT_FALSE(hashNameFromId(99, appendTo));
    EXPECT_STREQ(appendTo.getString(), "hash=sha1");

    // Names that are not recognised, such as gmac, give 1, the same id as hmac, so this lookup has
    // no value for an unknown name.
    const struct {
        const char *name;
        int id;
    } kMacs[] = {{"Poly1305", 2}, {"poly", 2}, {"polyval", 2}, {"", 1}, {"gmac", 1}, {"UMAC", 3}, {"hmac", 1}};
    for (auto &m : kMacs)
        EXPECT_EQ(macIdFromName(m.name), m.id) << "'" << m.name << "'";
    StringBuffer mac;
    macNameFromId(3, mac);
    // macNameFromId appends as well, and the unknown id 7 gives "hmac", so the two calls together
    // leave "umachmac".
    macNameFromId(7, mac);
    EXPECT_STREQ(mac.getString(), "umachmac");
}

// The NTLM password hash: MD4 of the password's UTF-16LE units.
TEST(Md4, NtPasswordHash)
{
    const struct {
        const char *password, *hash;
    } kCases[] = {{"password", "88323d4fbf6258dd0f1e22eb939a2da0"},
                  {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
                  {"\xc3\xa9t\xc3\xa9", nullptr}}; // compared with the explicit UTF-16 bytes below
    for (auto &c : kCases) {
        XString x;
        x.setFromUtf8(c.password);
        DataBuffer out;
        _zdMd4 md4;
        md4.digestUtf16(x, out);
        ASSERT_EQ(out.getSize(), 16u);
        if (c.hash) {
            EXPECT_EQ(toHex(out.getData(), 16), c.hash) << c.password;
            continue;
        }
        // The password has three characters, and each becomes one two-byte unit with the low byte
        // first. U+00E9 is therefore e9 00, where the UTF-8 input had c3 a9; hashing the UTF-8
        // bytes directly would give another digest.
        const unsigned char units[] = {0xe9, 0, 't', 0, 0xe9, 0};
        unsigned char expect[16];
        _zdHash::doHashRaw(units, sizeof units, kHashMd4, expect);
        EXPECT_EQ(toHex(out.getData(), 16), toHex(expect, 16));
    }
}
