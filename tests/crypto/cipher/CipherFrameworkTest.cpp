// The cipher framework's own rules: the factory, key-length snapping, IVs,
// padding lengths, the checks that refuse bad keys, IVs and padding, and the
// streamed operations against the one-shot ones.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/crypto/CipherHarness.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/OutputDataBuffer.h"

using namespace cryptotest;

TEST(CipherFramework, FactoryBuildsEveryIdAndNothingElse)
{
    const struct {
        int id;
        const char *name;
        uint32_t block, unit;
    } kIds[] = {{2, "aes", 16, 16},     {3, "blowfish", 8, 8}, {4, "twofish", 16, 16}, {5, "none", 1, 1},
                {6, "blowfish2", 8, 8}, {7, "des", 8, 8},      {777, "des", 8, 8},     {8, "rc2", 8, 8},
                {9, "arc4", 1, 1},      {12, "chacha20", 1, 64}, {444, "chacha20", 1, 64}};
    for (auto &c : kIds) {
        _zdCrypt *crypt = _zdCrypt::createNewCrypt(c.id);
        ASSERT_NE(crypt, nullptr) << c.id;
        EXPECT_EQ(crypt->m_algorithmId, c.id);
        EXPECT_STREQ(crypt->m_name.getString(), c.name);
        EXPECT_EQ(crypt->m_blockSize, c.block) << c.id;
        EXPECT_EQ(crypt->m_segmentUnit, c.unit) << c.id;
        ZandrelObject::deleteObject(crypt);
    }
    for (int id : {0, 1, 10, 11, 13, -2, 333, 1000})
        EXPECT_EQ(_zdCrypt::createNewCrypt(id), nullptr) << id;
}

TEST(CipherFramework, KeyLengthSnapsByAlgorithmAndIvKeepsItsLength)
{
    const int kCases[][3] = {{100, 2, 128}, {129, 2, 192}, {500, 4, 256}, {20, 6, 32},    {450, 3, 448},
                             {100, 6, 96},  {111, 7, 56},  {167, 777, 112}, {168, 7, 168}, {40, 8, 40}};
    for (auto &c : kCases) {
        _zdSymSettings s;
        EXPECT_EQ(s.setKeyLength(c[0], c[1]), c[2]) << c[0] << " bits for id " << c[1];
        EXPECT_EQ(s.m_keyLength, c[2]);
    }
    _zdSymSettings s;
    Bytes iv = pseudoRandom(20, 1);
    s.setIv(iv.data(), 20);
    EXPECT_EQ(s.m_ivLen, 20u);
    EXPECT_EQ(s.ivLength(), 20u);
    s.setIv(iv.data(), 8);
    EXPECT_EQ(s.m_ivLen, 8u);
    ASSERT_EQ(s.m_iv.getSize(), 16u);
    EXPECT_EQ(toHex(s.m_iv.getData(), 16), toHex(iv.data(), 8) + "0000000000000000");
}

TEST(CipherFramework, PaddedLengthsByModeAndScheme)
{
    const struct {
        int cipherId, mode, padding, keyBytes;
        size_t in, out;
    } kCases[] = {
        {2, 0, 0, 16, 16, 32}, {2, 0, 0, 16, 0, 0},  {2, 1, 0, 16, 1, 16}, {3, 0, 0, 16, 16, 32},
        {3, 0, 0, 16, 8, 16},  {3, 0, 0, 16, 5, 8}, 
        {2, 2, 0, 16, 17, 17}, {2, 5, 0, 16, 33, 33}, {7, 2, 0, 8, 9, 9},   {2, 0, 3, 16, 32, 32},
        {2, 0, 4, 16, 16, 16}, {2, 0, 4, 16, 17, 32}, {6, 0, 1, 16, 8, 16},  {2, 3, 0, 16, 5, 5},
    };
    for (auto &c : kCases) {
        CipherCase cc;
        cc.cipherId = c.cipherId;
        cc.mode = c.mode;
        cc.padding = c.padding;
        cc.key = pseudoRandom(size_t(c.keyBytes), 7);
        cc.iv = pseudoRandom(16, 8);
        Bytes plain = pseudoRandom(c.in, 9);
        for (auto &b : plain)
            b |= 0x41; // no trailing zeros or spaces
        auto enc = runCipher(cc, plain, true);
        ASSERT_TRUE(enc.ok) << enc.lastError;
        EXPECT_EQ(enc.data.size(), c.out) << "id " << c.cipherId << " mode " << c.mode << " in " << c.in;
        auto dec = runCipher(cc, enc.data, false);
        ASSERT_TRUE(dec.ok) << dec.lastError;
        if (c.padding < 3) {
            EXPECT_EQ(toHex(dec.data), toHex(plain)) << "id " << c.cipherId << " mode " << c.mode;
        }
    }
}

// A wrong key, a missing IV, short keys and short nonces are refused rather
// than turned into garbage or zero-padded material.
TEST(CipherFramework, RefusesWrongKeysShortKeysAndMissingIvs)
{
    CipherCase cc;
    cc.key = pseudoRandom(32, 1);
    cc.iv = pseudoRandom(16, 2);
    auto enc = runCipher(cc, asBytes("attack at dawn, bring snacks"), true);
    ASSERT_TRUE(enc.ok);
    for (uint32_t seed : {3u, 4u, 5u}) {
        CipherCase wrong = cc;
        wrong.key = pseudoRandom(32, seed);
        auto dec = runCipher(wrong, enc.data, false);
        EXPECT_FALSE(dec.ok) << seed;
        EXPECT_NE(dec.lastError.find("Invalid padding"), std::string::npos);
        EXPECT_TRUE(dec.data.empty()) << "garbage must not reach the caller";
    }
    CipherCase des = cc;
    des.cipherId = 7;
    des.key = pseudoRandom(24, 6);
    auto desEnc = runCipher(des, asBytes("eight by"), true);
    ASSERT_TRUE(desEnc.ok);
    des.key[0] ^= 0x10;
    EXPECT_FALSE(runCipher(des, desEnc.data, false).ok);

    const struct {
        const char *what;
        int cipherId, mode, keyBits;
        size_t keyBytes, ivBytes;
        const char *error;
    } kRefused[] = {
        {"GCM without IV", 2, 6, 128, 16, 0, "GCM needs an IV."},
        {"AES-256 with 16 key bytes", 2, 0, 256, 16, 16, "AES key is shorter"},
        {"3DES with 16 key bytes", 7, 0, 168, 16, 8, "DES key is shorter"},
        {"Blowfish-128 with 8 key bytes", 6, 0, 128, 8, 8, "Not enough key material for blowfish."},
        {"RC2-128 with 8 key bytes", 8, 0, 128, 8, 8, "Not enough key material for RC2."},
        {"ChaCha20 with an 8-byte nonce", 12, 0, 256, 32, 8, "ChaCha20 needs an 12-byte IV."},
        {"ChaCha20-Poly1305 with a 16-byte key", 12, 7, 128, 16, 12, "chacha20_poly1305_aead key must be 256-bits."},
    };
    for (auto &r : kRefused) {
        CipherCase c;
        c.cipherId = r.cipherId;
        c.mode = r.mode;
        c.keyBits = r.keyBits;
        c.key = pseudoRandom(r.keyBytes, 10);
        c.iv = pseudoRandom(r.ivBytes, 11);
        auto res = runCipher(c, pseudoRandom(32, 12), true);
        EXPECT_FALSE(res.ok) << r.what;
        EXPECT_NE(res.lastError.find(r.error), std::string::npos) << r.what << ": " << res.lastError;
    }
}

namespace {

// A source that hands out its bytes in reads of at most `step` bytes.
class TrickleSource : public MemoryDataSource {
public:
    explicit TrickleSource(uint32_t step) : m_step(step) {}
    bool readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &endOfStream, _zdIoParams &params,
                   uint32_t waitMs, LogBase &log) override
    {
        return MemoryDataSource::readChunk(dest, maxCount < m_step ? maxCount : m_step, numRead, endOfStream, params,
                                           waitMs, log);
    }

private:
    uint32_t m_step;
};

CipherResult runStream(const CipherCase &c, const Bytes &input, bool encrypt, uint32_t step = 0xFFFFFFFF)
{
    CipherResult r;
    _zdCrypt *crypt = _zdCrypt::createNewCrypt(c.cipherId);
    _zdSymSettings s;
    applyCase(c, s);
    TrickleSource src(step);
    src.setSourceData(input.data(), uint32_t(input.size()));
    DataBuffer outBuf;
    OutputDataBuffer out(&outBuf);
    RecordingLog log;
    r.ok = encrypt ? crypt->encryptSourceToOutput(s, src, out, nullptr, log)
                   : crypt->decryptSourceToOutput(s, src, out, nullptr, log);
    r.data.assign(outBuf.getData(), outBuf.getData() + outBuf.getSize());
    r.tag.assign(s.m_authTag.getData(), s.m_authTag.getData() + s.m_authTag.getSize());
    r.lastError = log.errors;
    ZandrelObject::deleteObject(crypt);
    return r;
}

} // namespace

TEST(CipherFramework, StreamedEqualsOneShotInEveryMode)
{
    const struct {
        int cipherId, mode, padding;
        size_t keyBytes, ivBytes;
    } kModes[] = {{2, 0, 0, 16, 16}, {2, 1, 1, 24, 16}, {2, 2, 0, 32, 16}, {2, 3, 0, 16, 16}, {2, 5, 0, 16, 16},
                  {2, 6, 0, 16, 12}, {7, 0, 0, 24, 8},  {6, 5, 0, 16, 8},  {9, 0, 0, 16, 0},  {12, 0, 0, 32, 12},
                  {12, 7, 0, 32, 12}, {4, 0, 0, 32, 16}};
    uint32_t seed = 40;
    for (auto &m : kModes)
        for (size_t len : {1u, 1000u, 64000u, 64001u, 150017u}) {
            CipherCase c;
            c.cipherId = m.cipherId;
            c.mode = m.mode;
            c.padding = m.padding;
            c.key = pseudoRandom(m.keyBytes, ++seed);
            c.iv = pseudoRandom(m.ivBytes, ++seed);
            c.aad = pseudoRandom(13, ++seed);
            Bytes plain = pseudoRandom(len, ++seed);
            std::string label = "id " + std::to_string(m.cipherId) + " mode " + std::to_string(m.mode) + " len " +
                                std::to_string(len);
            auto streamed = runStream(c, plain, true, 40000);
            ASSERT_TRUE(streamed.ok) << label << streamed.lastError;
            if (m.padding == 1) { // random padding: only the round trip can be compared
                EXPECT_EQ(toHex(runCipher(c, streamed.data, false).data), toHex(plain)) << label;
                continue;
            }
            auto whole = runCipher(c, plain, true);
            ASSERT_TRUE(whole.ok) << label;
            if (m.mode == 7) // a stream carries its tag at the end
                whole.data.insert(whole.data.end(), whole.tag.begin(), whole.tag.end());
            EXPECT_EQ(toHex(streamed.data), toHex(whole.data)) << label;
            EXPECT_EQ(toHex(streamed.tag), toHex(whole.tag)) << label;
            CipherCase d = c;
            d.tag = whole.tag;
            auto back = runStream(d, streamed.data, false, 30000);
            ASSERT_TRUE(back.ok) << label << back.lastError;
            EXPECT_EQ(back.data.size(), plain.size()) << label;
            EXPECT_TRUE(back.data == plain) << label;
        }
}

// Streamed ChaCha20-Poly1305 decryption takes the tag from the end of the
// source and fails when anything was changed, however long the source.
TEST(CipherFramework, StreamedAeadDecryptionChecksTheTag)
{
    for (size_t len : {100u, 64000u, 70000u, 200000u}) {
        CipherCase c;
        c.cipherId = 12;
        c.mode = 7;
        c.key = pseudoRandom(32, 1);
        c.iv = pseudoRandom(12, 2);
        Bytes plain = pseudoRandom(len, 3);
        auto enc = runStream(c, plain, true);
        ASSERT_TRUE(enc.ok);
        ASSERT_EQ(enc.data.size(), len + 16);
        for (size_t pos : {size_t(0), len / 2, len - 1, len + 15}) {
            Bytes bad = enc.data;
            bad[pos] ^= 1;
            auto dec = runStream(c, bad, false, 7000);
            EXPECT_FALSE(dec.ok) << "len " << len << " flipped byte " << pos;
        }
        EXPECT_FALSE(runStream(c, Bytes(enc.data.begin(), enc.data.end() - 1), false).ok) << len;
        auto good = runStream(c, enc.data, false, 7000);
        EXPECT_TRUE(good.ok) << good.lastError;
        EXPECT_TRUE(good.data == plain) << len;
    }
    CipherCase gcm;
    gcm.mode = 6;
    gcm.key = pseudoRandom(16, 4);
    gcm.iv = pseudoRandom(12, 5);
    Bytes plain = pseudoRandom(100000, 6);
    auto enc = runStream(gcm, plain, true);
    ASSERT_TRUE(enc.ok);
    gcm.tag = enc.tag;
    gcm.tag[3] ^= 0x80;
    EXPECT_FALSE(runStream(gcm, enc.data, false).ok);
}

// IVs other than 12 bytes go through GHASH; long ones are used whole.
TEST(CipherFramework, GcmIvOfAnyLengthMatchesPeer)
{
    std::vector<std::string> cases;
    std::vector<Bytes> ours;
    uint32_t seed = 90;
    for (size_t ivLen : {8u, 12u, 16u, 17u, 60u})
        for (size_t len : {0u, 33u, 1000u}) {
            CipherCase c;
            c.mode = 6;
            c.key = pseudoRandom(32, ++seed);
            c.iv = pseudoRandom(ivLen, ++seed);
            c.aad = pseudoRandom(ivLen, ++seed);
            Bytes plain = pseudoRandom(len, ++seed);
            auto enc = runCipher(c, plain, true);
            ASSERT_TRUE(enc.ok) << enc.lastError;
            enc.data.insert(enc.data.end(), enc.tag.begin(), enc.tag.end());
            ours.push_back(enc.data);
            cases.push_back("{\"kind\":\"gcm\",\"key\":\"" + toHex(c.key) + "\",\"iv\":\"" + toHex(c.iv) +
                            "\",\"aad\":\"" + toHex(c.aad) + "\",\"data\":\"" + toHex(plain) + "\"}");
        }
    auto peer = runPythonPeer(cases);
    ASSERT_EQ(peer.size(), ours.size()) << "python peer did not run";
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(toHex(ours[i]), peer[i]) << cases[i].substr(0, 120);
}

// A failed tag check names the tag it was given, never the right one, which
// would be a valid tag for the tampered data.
TEST(CipherFramework, FailedTagCheckDoesNotLogTheRightTag)
{
    for (int cipherId : {2, 12}) {
        CipherCase c;
        c.cipherId = cipherId;
        c.mode = cipherId == 2 ? 6 : 7;
        c.key = pseudoRandom(32, 1);
        c.iv = pseudoRandom(12, 2);
        auto enc = runCipher(c, pseudoRandom(50, 3), true);
        ASSERT_TRUE(enc.ok);
        Bytes tampered = enc.data;
        tampered[0] ^= 1;
        CipherCase d = c;
        d.tag = enc.tag;
        _zdCrypt *crypt = _zdCrypt::createNewCrypt(cipherId);
        _zdSymSettings s;
        applyCase(d, s);
        DataBuffer in, out;
        in.append(tampered.data(), uint32_t(tampered.size()));
        RecordingLog log;
        EXPECT_FALSE(crypt->decryptAll(s, in, out, log));
        ZandrelObject::deleteObject(crypt);
        EXPECT_NE(log.errors.find("authentication tag not equal"), std::string::npos) << log.errors;
        // Re-encrypting what the tampered ciphertext decrypted to gives its valid tag.
        auto right = runCipher(c, Bytes(out.getData(), out.getData() + out.getSize()), true);
        ASSERT_TRUE(right.data == tampered);
        std::string flat; // the log's hex dumps without their spacing
        for (char ch : log.data)
            if (!std::isspace((unsigned char)ch))
                flat += char(std::tolower((unsigned char)ch));
        EXPECT_NE(flat.find(toHex(enc.tag)), std::string::npos) << log.data;
        EXPECT_EQ(flat.find(toHex(right.tag)), std::string::npos) << log.data;
    }
}

// RFC 6229's first key stream, and the SSH arcfour form that drops the first
// 1536 key-stream bytes (against the peer's stream from that offset on).
TEST(CipherFramework, Arc4KeyStreamAndDrop1536)
{
    CipherCase c;
    c.cipherId = 9;
    c.key = fromHex("0102030405");
    auto plain = runCipher(c, Bytes(16, 0), true);
    EXPECT_EQ(toHex(plain.data), "b2396305f03dc027ccc3524a0a1118a8");
    c.key = pseudoRandom(16, 7);
    c.arc4Drop = true;
    auto dropped = runCipher(c, Bytes(64, 0), true);
    auto peer = runPythonPeer({"{\"kind\":\"encrypt\",\"alg\":\"arc4\",\"mode\":\"\",\"padding\":0,\"key\":\"" +
                               toHex(c.key) + "\",\"iv\":\"\",\"data\":\"" + std::string(2 * (1536 + 64), '0') +
                               "\"}"});
    ASSERT_EQ(peer.size(), 1u);
    EXPECT_EQ(toHex(dropped.data), peer[0].substr(2 * 1536));
}

// The older Blowfish reads each half of a block little-endian: it is
// published Blowfish between two byte swaps of each 4-byte half.
TEST(CipherFramework, OldBlowfishIsBlowfishWithSwappedHalves)
{
    auto swapHalves = [](Bytes b) {
        for (size_t i = 0; i + 4 <= b.size(); i += 4)
            std::swap(b[i], b[i + 3]), std::swap(b[i + 1], b[i + 2]);
        return b;
    };
    for (uint32_t seed : {1u, 2u, 3u}) {
        CipherCase old;
        old.cipherId = 3;
        old.mode = 0; // ignored: the older Blowfish always runs ECB
        old.padding = 3;
        old.key = pseudoRandom(16, seed);
        old.iv = pseudoRandom(8, seed + 10);
        CipherCase current = old;
        current.cipherId = 6;
        current.mode = 1;
        Bytes plain = pseudoRandom(64, seed + 20);
        auto a = runCipher(old, plain, true);
        auto b = runCipher(current, swapHalves(plain), true);
        ASSERT_TRUE(a.ok && b.ok);
        EXPECT_EQ(toHex(a.data), toHex(swapHalves(b.data)));
        EXPECT_EQ(toHex(runCipher(old, a.data, false).data), toHex(plain));
    }
}

namespace {

// The chunk road as a stream drives it: one context, initCrypt once, the
// input in pieces of `piece` bytes, the last piece marked final. emitted
// holds what the calls before the last one produced.
CipherResult runChunks(const CipherCase &c, const Bytes &input, bool encrypt, size_t piece, Bytes *emitted = nullptr)
{
    CipherResult r;
    _zdCrypt *crypt = _zdCrypt::createNewCrypt(c.cipherId);
    _zdSymSettings s;
    applyCase(c, s);
    _zdCryptContext ctx;
    ctx.loadIv(crypt->m_blockSize, s);
    DataBuffer out;
    RecordingLog log;
    r.ok = crypt->initCrypt(encrypt, s, &ctx, log);
    for (size_t at = 0; r.ok && at < input.size(); at += piece) {
        size_t n = input.size() - at < piece ? input.size() - at : piece;
        bool final = at + n == input.size();
        if (final && emitted)
            emitted->assign(out.getData(), out.getData() + out.getSize());
        DataBuffer in;
        in.append(input.data() + at, uint32_t(n));
        r.ok = encrypt ? crypt->encryptChunk(&ctx, s, final, in, out, log)
                       : crypt->decryptChunk(&ctx, s, final, in, out, log);
    }
    r.data.assign(out.getData(), out.getData() + out.getSize());
    r.lastError = log.errors;
    ZandrelObject::deleteObject(crypt);
    return r;
}

} // namespace

// The older Blowfish runs ECB whatever the mode, so in CFB and OFB it cannot
// take the zero-filled last partial block of those modes (cutting the fill
// off again would cut ciphertext): a length that is not a multiple of 8 is
// refused on every road and in both directions, under every padding scheme,
// never reported as success; whole blocks keep the bytes they always had.
TEST(CipherFramework, OldBlowfishInCfbOrOfbRefusesAPartialBlock)
{
    const std::string kRefusal =
        "Blowfish (cipher id 3) always runs ECB: in CFB or OFB mode the data must be a multiple of 8 bytes.";
    // Recorded before the refusal was added: 'A', 'B', ... under sixteen key
    // bytes 0x11, in both modes and under every padding scheme alike.
    const std::string kWhole8 = "673d83552f1902c8", kWhole16 = "673d83552f1902c8d4da97127377b818";
    enum Road { OneShot, Chunks, Source, TrickledSource };
    const char *kRoadNames[] = {"encryptAll", "encryptChunk", "encryptSourceToOutput",
                                "encryptSourceToOutput in reads of 3"};
    auto caseFor = [](int cipherId, int mode, int padding) {
        CipherCase c;
        c.cipherId = cipherId;
        c.mode = mode;
        c.padding = padding;
        c.key = Bytes(16, 0x11);
        c.iv = Bytes(cipherId == 2 ? 16 : 8, 0x22);
        return c;
    };
    auto letters = [](size_t len) {
        Bytes b(len);
        for (size_t i = 0; i < len; ++i)
            b[i] = uint8_t('A' + i);
        return b;
    };
    auto runOn = [](int road, const CipherCase &c, const Bytes &input, bool encrypt, Bytes *emitted) {
        switch (road) {
        case OneShot: return runCipher(c, input, encrypt);
        case Chunks: return runChunks(c, input, encrypt, 5, emitted);
        case Source: return runStream(c, input, encrypt);
        default: return runStream(c, input, encrypt, 3);
        }
    };
    // The recorded bytes are the older Blowfish's ECB.
    ASSERT_EQ(toHex(runCipher(caseFor(3, kModeEcb, 3), letters(16), true).data), kWhole16);
    for (int road : {OneShot, Chunks, Source, TrickledSource})
        for (int mode : {kModeCfb, kModeOfb})
            for (int padding : {0, 1, 2, 3, 4})
                for (size_t len : {7u, 8u, 9u, 16u, 17u}) {
                    CipherCase c = caseFor(3, mode, padding);
                    Bytes plain = letters(len);
                    std::string label = std::string(kRoadNames[road]) + " mode " + std::to_string(mode) +
                                        " padding " + std::to_string(padding) + " len " + std::to_string(len);
                    Bytes emitted;
                    auto enc = runOn(road, c, plain, true, &emitted);
                    if (len % 8 == 0) {
                        ASSERT_TRUE(enc.ok) << label << ": " << enc.lastError;
                        EXPECT_EQ(toHex(enc.data), len == 8 ? kWhole8 : kWhole16) << label;
                        auto dec = runOn(road, c, enc.data, false, nullptr);
                        ASSERT_TRUE(dec.ok) << label << ": " << dec.lastError;
                        EXPECT_EQ(toHex(dec.data), toHex(plain)) << label;
                        continue;
                    }
                    EXPECT_FALSE(enc.ok) << label << " gave " << toHex(enc.data);
                    EXPECT_NE(enc.lastError.find(kRefusal), std::string::npos) << label << ": " << enc.lastError;
                    // Only the final chunk can be partial: what came out before it is
                    // whole blocks of true ciphertext, and the refused chunk adds nothing.
                    EXPECT_EQ(enc.data.size() % 8, 0u) << label;
                    EXPECT_LT(enc.data.size(), len) << label;
                    EXPECT_EQ(toHex(enc.data), kWhole16.substr(0, 2 * enc.data.size())) << label;
                    if (road == OneShot || road == Source) {
                        EXPECT_TRUE(enc.data.empty()) << label;
                    }
                    if (road == Chunks) {
                        EXPECT_EQ(toHex(enc.data), toHex(emitted)) << label;
                    }
                    // Such a ciphertext cannot have come from us: decryption refuses it too.
                    auto dec = runOn(road, c, plain, false, nullptr);
                    EXPECT_FALSE(dec.ok) << label << " gave " << toHex(dec.data);
                    EXPECT_NE(dec.lastError.find(kRefusal), std::string::npos) << label << ": " << dec.lastError;
                    EXPECT_EQ(dec.data.size() % 8, 0u) << label;
                }
    // Seven bytes of 0x41 under padding scheme 3: once encrypted "successfully" to bytes that never decrypted back.
    auto issue = runCipher(caseFor(3, kModeCfb, 3), Bytes(7, 0x41), true);
    EXPECT_FALSE(issue.ok);
    EXPECT_TRUE(issue.data.empty());
    // The ciphers that do run CFB and OFB still take any length.
    for (int cipherId : {6, 2})
        for (int road : {OneShot, Chunks, TrickledSource})
            for (int mode : {kModeCfb, kModeOfb})
                for (size_t len : {7u, 9u, 17u}) {
                    CipherCase c = caseFor(cipherId, mode, 3);
                    std::string label = "id " + std::to_string(cipherId) + " " + kRoadNames[road] + " mode " +
                                        std::to_string(mode) + " len " + std::to_string(len);
                    auto enc = runOn(road, c, letters(len), true, nullptr);
                    ASSERT_TRUE(enc.ok) << label << ": " << enc.lastError;
                    EXPECT_EQ(enc.data.size(), len) << label;
                    auto dec = runOn(road, c, enc.data, false, nullptr);
                    ASSERT_TRUE(dec.ok) << label << ": " << dec.lastError;
                    EXPECT_EQ(toHex(dec.data), toHex(letters(len))) << label;
                }
}
