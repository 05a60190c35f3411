// Every instruction-set variant of a kernel gives the portable kernel's bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/crypto/CipherHarness.h"
#include "tests/crypto/CryptoTestUtil.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/kernels/ChaCha20Kernel.h"
#include "crypto/kernels/Poly1305Scalar.h"
#include "crypto/mac/Poly1305.h"
#include "crypto/kernels/Sha1Kernel.h"
#include "crypto/kernels/Sha256Kernel.h"
#include "crypto/kernels/Sha512Kernel.h"

using namespace cryptotest;
using namespace zandrel::crypto;

namespace {

template <class Run> void expectSameAcrossVariants(Run run)
{
    uint32_t old = setCpuFeatureMask(0);
    Bytes reference = run();
    setCpuFeatureMask(old);
    forEachCpuVariant([&](const char *name) { EXPECT_EQ(toHex(run()), toHex(reference)) << name; });
}

// The state a compression function leaves from `start` after `blocks` blocks at p, as bytes.
template <class Word, size_t N>
Bytes stateAfter(void (*compress)(Word *, const uint8_t *, size_t), const Word (&start)[N], const uint8_t *p,
                 size_t blocks)
{
    Word st[N];
    std::memcpy(st, start, sizeof st);
    compress(st, p, blocks);
    Bytes out(sizeof st);
    std::memcpy(out.data(), st, sizeof st);
    return out;
}

const uint32_t kSha1Start[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
const uint32_t kCounting32[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const uint64_t kCounting64[8] = {1, 2, 3, 4, 5, 6, 7, 8};

} // namespace

TEST(KernelVariants, ShaCompressionMatchesPortable)
{
    Bytes data = pseudoRandom(64 * 37, 1);
    expectSameAcrossVariants([&] { return stateAfter(sha1Compress, kSha1Start, data.data(), 37); });
    expectSameAcrossVariants([&] { return stateAfter(sha256Compress, kCounting32, data.data(), 37); });
    expectSameAcrossVariants([&] { return stateAfter(sha512Compress, kCounting64, data.data(), 18); });
}

// The vector kernels take blocks in pairs: every run length from none to
// nine blocks (odd last blocks, a single pair, pairs after pairs), read from
// an address that is not word aligned.
TEST(KernelVariants, ShaBlockRunsMatchPortable)
{
    Bytes data = pseudoRandom(128 * 9 + 3, 5);
    const uint8_t *unaligned = data.data() + 3;
    for (size_t blocks = 0; blocks <= 9; ++blocks) {
        expectSameAcrossVariants([&] { return stateAfter(sha1Compress, kSha1Start, unaligned, blocks); });
        expectSameAcrossVariants([&] { return stateAfter(sha256Compress, kCounting32, unaligned, blocks); });
        expectSameAcrossVariants([&] { return stateAfter(sha512Compress, kCounting64, unaligned, blocks); });
    }
}

// Whole digests of every length up to 300 bytes from an odd address: the
// padding and the length words pass through every kernel.
TEST(KernelVariants, ShaDigestsMatchPortableForEveryLength)
{
    Bytes data = pseudoRandom(301, 6);
    for (int hashId : {int(kHashSha1), int(kHashSha256), int(kHashSha384), int(kHashSha512)})
        expectSameAcrossVariants([&] {
            Bytes all;
            for (uint32_t n = 0; n <= 300; ++n) {
                unsigned char d[64] = {};
                _zdHash::doHashRaw(data.data() + 1, n, hashId, d);
                all.insert(all.end(), d, d + 64);
            }
            return all;
        });
}

TEST(KernelVariants, ChaCha20BlocksMatchPortableAcrossCounterCarry)
{
    Bytes data = pseudoRandom(64 * 45, 2);
    for (uint32_t start : {0u, 5u, 0xFFFFFFF0u, 0xFFFFFFFCu}) {
        expectSameAcrossVariants([&] {
            uint32_t st[16];
            for (int i = 0; i < 16; ++i)
                st[i] = 0x01010101u * uint32_t(i);
            st[12] = start;
            Bytes out(data.size());
            chacha20Blocks(st, data.data(), out.data(), 45);
            Bytes tail(8);
            std::memcpy(tail.data(), &st[12], 8);
            out.insert(out.end(), tail.begin(), tail.end());
            return out;
        });
    }
}

// Long messages take the four-lane body; keys with every limb near its top
// and messages of all-ones bytes push the limb sums to their bounds.
TEST(KernelVariants, Poly1305LanesMatchPortable)
{
    Bytes ones(16 * 300, 0xFF), random = pseudoRandom(16 * 300 + 13, 3);
    Bytes keys[] = {pseudoRandom(32, 4), Bytes(32, 0xFF), Bytes(32, 0)};
    for (auto &key : keys)
        for (const Bytes *msg : {&ones, &random})
            for (size_t len : {size_t(255), size_t(256), size_t(16 * 67 + 5), msg->size()})
                expectSameAcrossVariants([&] {
                    Bytes out;
                    for (size_t split : {size_t(0), size_t(7), size_t(64 * 5)}) {
                        _zdPoly1305 p;
                        p.init(key.data());
                        size_t first = split < len ? split : len;
                        p.update(msg->data(), uint32_t(first));
                        p.update(msg->data() + first, uint32_t(len - first));
                        Bytes tag(16);
                        p.finish(tag.data());
                        out.insert(out.end(), tag.begin(), tag.end());
                    }
                    return out;
                });
}

// Whole AEAD messages: lengths below one block, whole groups of the wide
// kernels, groups and tails, and more than the pieces GCM hashes behind its
// counter mode, sealed and opened under every variant; IVs of 12 bytes and of
// 16 (a counter block from GHASH) for GCM; random cipher text and cipher text
// of all ones, the authenticators' largest blocks.
TEST(KernelVariants, AeadLongMessagesMatchPortable)
{
    struct Aead {
        int cipherId, mode;
        size_t keyBytes, ivBytes;
    } const kAeads[] = {{2, 6, 16, 12}, {2, 6, 32, 16}, {12, 7, 32, 12}};
    for (auto &a : kAeads)
        for (size_t len : {size_t(5), size_t(16 * 16), size_t(16 * 37 + 9), size_t(16 * 600 + 3)}) {
            CipherCase c;
            c.cipherId = a.cipherId;
            c.mode = a.mode;
            c.key = pseudoRandom(a.keyBytes, 11);
            c.iv = pseudoRandom(a.ivBytes, 12);
            c.aad = pseudoRandom(21, 13);
            Bytes plain = pseudoRandom(len, 14);
            Bytes stream = runCipher(c, Bytes(len, 0), true).data;
            Bytes toOnes(len);
            for (size_t i = 0; i < len && i < stream.size(); ++i)
                toOnes[i] = uint8_t(~stream[i]);
            for (const Bytes &p : {plain, toOnes})
                expectSameAcrossVariants([&] {
                    auto enc = runCipher(c, p, true);
                    CipherCase d = c;
                    d.tag = enc.tag;
                    auto dec = runCipher(d, enc.data, false);
                    EXPECT_TRUE(enc.ok && dec.ok && dec.data == p) << a.cipherId << " " << len;
                    enc.data.insert(enc.data.end(), enc.tag.begin(), enc.tag.end());
                    return enc.data;
                });
        }
}

// The AVX2 key stream with Poly1305 woven in equals the portable key stream
// and authenticator: all-ones blocks, the largest clamped r (an all-ones
// key) and an accumulator already near its top push every sum to its bound.
TEST(KernelVariants, StitchedChaChaPoly1305MatchesPortable)
{
    if (!cpuHas(kCpuAvx2 | kCpuBmi2))
        GTEST_SKIP() << "no AVX2 and BMI2";
    const size_t groups = 3, bytes = 512 * groups;
    Bytes in = pseudoRandom(bytes, 21), ones(bytes, 0xFF), random = pseudoRandom(bytes, 22);
    for (const Bytes &key : {pseudoRandom(32, 23), Bytes(32, 0xFF)})
        for (const Bytes *auth : {&ones, &random}) {
            _zdPoly1305 ours, portable;
            ours.init(key.data());
            portable.init(key.data());
            ours.update(ones.data(), 80);
            portable.update(ones.data(), 80);
            uint32_t st[16], st2[16];
            for (int i = 0; i < 16; ++i)
                st[i] = st2[i] = 0x9E3779B9u * uint32_t(i + 1);
            Poly1305Scalar p;
            ASSERT_TRUE(ours.saveScalar(p));
            Bytes out(bytes), ref(bytes);
            chacha20Poly1305Blocks8Avx2(st, in.data(), out.data(), groups, p, auth->data());
            ours.restoreScalar(p);
            chacha20BlocksPortable(st2, in.data(), ref.data(), 8 * groups);
            portable.update(auth->data(), uint32_t(bytes));
            Bytes tag(16), want(16);
            ours.finish(tag.data());
            portable.finish(want.data());
            EXPECT_EQ(toHex(out), toHex(ref));
            EXPECT_EQ(st[12], st2[12]);
            EXPECT_EQ(toHex(tag), toHex(want)) << (auth == &ones ? "all-ones blocks" : "random blocks");
        }
}
