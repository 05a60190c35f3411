// AES against FIPS 197 and SP 800-38A, through every body of the kernel.
#include <gtest/gtest.h>

#include "tests/crypto/CryptoTestUtil.h"
#include "crypto/kernels/AesKernel.h"

using namespace cryptotest;
using namespace zandrel::crypto;

namespace {

// Checks AES key setup, single blocks, CBC, ECB decryption and counter mode, first against
// published vectors and then by comparing CPU variants with one another. Each test hands its
// checks to forEachCpuVariant and puts the variant's name in the failure message. The vector tests
// decode hex, expand the key into a schedule and compare hex output. The bulk test has no
// published answer, so it takes the output under feature mask 0 as its reference and ties that to
// the plain text by a CBC round trip.
struct BlockVector {
    const char *key, *plain, *cipher;
};

// FIPS 197 appendix C.
const BlockVector kFips197[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
};

// Four 16-byte blocks shared by all rows of kSp800; the 64-byte counter output and the block count
// of 4 in the test rest on this length.
const char *kSp800Plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// The iv serves CBC only, since the test holds the one counter start used for all key sizes.
struct ModeVector {
    const char *key, *iv, *cbc, *ctr;
};

// SP 800-38A F.2 (CBC) and F.5 (CTR) for the three key sizes.
const ModeVector kSp800[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7",
     "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "000102030405060708090a0b0c0d0e0f",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd",
     "1abc932417521ca24f2b0459fe7e6e0b090339ec0aa6faefd5ccc2c6f4ce8e941e36b26bd1ebc670d1bd1d665620abf74f78a7f6d29809585a97daec58c6b050"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "000102030405060708090a0b0c0d0e0f",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b",
     "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c52b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6"},
};

// Takes iv by value because f gets a writable pointer to it: the caller's IV stays as it was and
// can serve both encryption and decryption. The input must be whole blocks, as the division by 16
// drops a remainder.
Bytes run(void (*f)(const AesSchedule &, uint8_t *, const uint8_t *, uint8_t *, size_t), const AesSchedule &ks,
          Bytes iv, const Bytes &in)
{
    Bytes out(in.size());
    f(ks, iv.data(), in.data(), out.data(), in.size() / 16);
    return out;
}

} // namespace

TEST(AesKernel, Fips197BlocksEveryBody)
{
    forEachCpuVariant([](const char *variant) {
        for (auto &v : kFips197) {
            Bytes key = fromHex(v.key), p = fromHex(v.plain), c(16), back(16);
            AesSchedule ks;
            aesSetKey(ks, key.data(), int(key.size() * 8));
            aesEncryptBlock(ks, p.data(), c.data());
            EXPECT_EQ(toHex(c), v.cipher) << variant;
            aesDecryptBlock(ks, c.data(), back.data());
            EXPECT_EQ(toHex(back), v.plain) << variant;
        }
    });
}

TEST(AesKernel, Sp800ModesEveryBodyAndSplit)
{
    forEachCpuVariant([](const char *variant) {
        for (auto &v : kSp800) {
            Bytes key = fromHex(v.key), iv = fromHex(v.iv), p = fromHex(kSp800Plain);
            AesSchedule ks;
            aesSetKey(ks, key.data(), int(key.size() * 8));
            EXPECT_EQ(toHex(run(aesCbcEncrypt, ks, iv, p)), v.cbc) << variant;
            EXPECT_EQ(toHex(run(aesCbcDecrypt, ks, iv, fromHex(v.cbc))), kSp800Plain) << variant;
            Bytes ctr(64), counter = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
            aesCtrBlocks(ks, counter.data(), false, p.data(), ctr.data(), 4);
            EXPECT_EQ(toHex(ctr), v.ctr) << variant;
            // The kernel leaves the counter at the next unused value. It counts big-endian, so
            // four blocks take the ending feff to ff03, with a carry out of the last byte.
            EXPECT_EQ(toHex(counter), "f0f1f2f3f4f5f6f7f8f9fafbfcfdff03") << variant;
        }
    });
}

// Long runs (the eight-block paths), counter carries, and in-place use agree with the portable body.
TEST(AesKernel, BulkPathsMatchPortable)
{
    // 101 is 3 * 32 + 5, so the tail is also shorter than one eight-block step.
    const size_t n = 101; // whole 32-block groups of the wide kernels and a tail
    Bytes key = pseudoRandom(32, 3), data = pseudoRandom(16 * n, 4);
    AesSchedule ks;
    aesSetKey(ks, key.data(), 256);
    // Joins every result into one byte string, so a single comparison covers a variant. The order
    // matters: the check on the reference finds the CBC round trip in the second stretch of 16 * n
    // bytes.
    auto all = [&] {
        Bytes out;
        Bytes iv = pseudoRandom(16, 5), t(data.size());
        aesCbcEncrypt(ks, iv.data(), data.data(), t.data(), n);
        out.insert(out.end(), t.begin(), t.end());
        Bytes inPlace = t;
        // Decryption must begin from the IV that encryption began with, and that call was free to
        // change the buffer, so the same seed makes it again.
        iv = pseudoRandom(16, 5);
        // Each CBC plain block needs the cipher block before it, which in-place output overwrites;
        // a kernel has to keep those blocks before it stores.
        aesCbcDecrypt(ks, iv.data(), inPlace.data(), inPlace.data(), n);
        out.insert(out.end(), inPlace.begin(), inPlace.end());
        aesEcbDecrypt(ks, data.data(), t.data(), n);
        out.insert(out.end(), t.begin(), t.end());
        // Counters that carry in the first group, in a later group, or not at all.
        for (const char *start : {"00000000fffffffffffffffffffffffa", "0102030405060708fffffffffffffff0",
                                  "01020304050607080000000affffffb0", "0102030405060708090a0b0c0d0e0f10"})
            for (bool c32 : {false, true}) {
                // The low 32 bits of the first three starts wrap after 6, 16 and 80 blocks, the
                // last of these in the third group of 32. The fourth start does not wrap within
                // 101 blocks.
                Bytes ctr = fromHex(start);
                aesCtrBlocks(ks, ctr.data(), c32, data.data(), t.data(), n);
                out.insert(out.end(), t.begin(), t.end());
                out.insert(out.end(), ctr.begin(), ctr.end());
            }
        return out;
    };
    uint32_t old = setCpuFeatureMask(0);
    Bytes reference = all();
    setCpuFeatureMask(old);
    // Agreement between variants would not show an error they all share, so the reference must
    // also decrypt back to the input.
    EXPECT_EQ(toHex(Bytes(reference.begin() + 16 * n, reference.begin() + 32 * n)), toHex(data));
    forEachCpuVariant([&](const char *variant) { EXPECT_EQ(toHex(all()), toHex(reference)) << variant; });
}
