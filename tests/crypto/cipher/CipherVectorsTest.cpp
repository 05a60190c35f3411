// Known answers from the ciphers' own standards, through the framework's
// one-shot operations and under every instruction-set variant.
#include <gtest/gtest.h>

#include "tests/crypto/CipherHarness.h"
#include "crypto/mac/Poly1305.h"

using namespace cryptotest;

namespace {

// One row of the single-pass table, holding hex text that the test decodes with fromHex just
// before use. The comparison later decodes and re-encodes the expected text, so rows may mix upper
// and lower case and put spaces between blocks, as the TDEA row does. An empty iv string decodes
// to no bytes, which suits the ECB rows.
struct Vector {
    const char *name;
    // keyBits is the nominal size and need not equal the length of the key text. DES is listed as
    // 56 with 16 hex digits, which is 8 bytes, because each key byte carries a parity bit;
    // three-key TDEA is 168 with 24 bytes.
    int cipherId, mode, keyBits;
    const char *key, *iv, *plain, *cipher;
    // RC2 limits the effective key strength separately from the key's length, so both numbers
    // matter. Rows #6 and #7 share one 128-bit key and one zero block, yet 64 effective bits give
    // 1a80... and 128 give 2269.... Rows of other ciphers leave the default.
    int rc2Bits = 128;
};

// ECB single blocks unless the mode says otherwise; padding scheme 3 adds nothing to whole blocks.
const Vector kVectors[] = {
    {"DES FIPS 46 example", 7, 1, 56, "133457799BBCDFF1", "", "0123456789ABCDEF", "85E813540F0AB405"},
    {"TDEA SP 800-67 example", 7, 1, 168, "0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123", "",
     "5468652071756663 6B2062726F776E20 666F78206A756D70", "A826FD8CE53B855F CCE21C8112256FE6 68D5C05DD9B6B900"},
    {"RC2 RFC 2268 #1", 8, 1, 64, "0000000000000000", "", "0000000000000000", "ebb773f993278eff", 63},
    {"RC2 RFC 2268 #2", 8, 1, 64, "ffffffffffffffff", "", "ffffffffffffffff", "278b27e42e2f0d49", 64},
    {"RC2 RFC 2268 #3", 8, 1, 64, "3000000000000000", "", "1000000000000001", "30649edf9be7d2c2", 64},
    {"RC2 RFC 2268 #4", 8, 1, 8, "88", "", "0000000000000000", "61a8a244adacccf0", 64},
    {"RC2 RFC 2268 #5", 8, 1, 56, "88bca90e90875a", "", "0000000000000000", "6ccf4308974c267f", 64},
    {"RC2 RFC 2268 #6", 8, 1, 128, "88bca90e90875a7f0f79c384627bafb2", "", "0000000000000000", "1a807d272bbe5db1", 64},
    {"RC2 RFC 2268 #7", 8, 1, 128, "88bca90e90875a7f0f79c384627bafb2", "", "0000000000000000", "2269552ab0f85ca6", 128},
    {"RC2 RFC 2268 #8", 8, 1, 264, "88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", "",
     "0000000000000000", "5b78d3a43dfff1f1", 129},
    {"Blowfish zero key", 6, 1, 64, "0000000000000000", "", "0000000000000000", "4EF997456198DD78"},
    {"Blowfish ones", 6, 1, 64, "FFFFFFFFFFFFFFFF", "", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"Blowfish 3000", 6, 1, 64, "3000000000000000", "", "1000000000000001", "7D856F9A613063F2"},
    {"Blowfish 0123", 6, 1, 64, "0123456789ABCDEF", "", "1111111111111111", "61F9C3802281B096"},
    {"Twofish 128 zero", 4, 1, 128, "00000000000000000000000000000000", "", "00000000000000000000000000000000",
     "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
    {"Twofish 192", 4, 1, 192, "0123456789ABCDEFFEDCBA98765432100011223344556677", "",
     "00000000000000000000000000000000", "CFD1D2E5A9BE9CDF501F13B892BD2248"},
    {"Twofish 256", 4, 1, 256, "0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF", "",
     "00000000000000000000000000000000", "37527BE0052334B89F0CFCCAE87CFA20"},
    {"AES-128 CBC SP 800-38A", 2, 0, 128, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
    {"AES-128 CFB128 SP 800-38A", 2, 2, 128, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"},
    {"AES-128 OFB SP 800-38A", 2, 5, 128, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"},
    {"AES-128 CTR SP 800-38A", 2, 3, 128, "2b7e151628aed2a6abf7158809cf4f3c", "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"},
    {"ChaCha20 RFC 8439 2.4.2 (counter 1 below)", 12, 0, 256,
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "000000000000004a00000000",
     "4c616469657320616e642047656e746c656d656e206f662074686520636c617373206f66202739393a204966204920636f756c64206f6666657220796f75206f6e6c79206f6e652074697020666f7220746865206675747572652c2073756e73637265656e20776f756c642062652069742e",
     "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab77937365af90bbf74a35be6b40b8eedf2785e42874d"},
};

} // namespace

// Encrypts and decrypts each row on its own, with EXPECT rather than ASSERT, so one failing row
// doesn't hide the results of the rows after it.
TEST(CipherVectors, StandardKnownAnswersBothWays)
{
    // The whole table runs again for each variant, since a fault may sit in just one accelerated
    // path. The variant's name goes into the comparison messages to tell which one.
    forEachCpuVariant([](const char *variant) {
        for (auto &v : kVectors) {
            CipherCase c;
            c.cipherId = v.cipherId;
            c.mode = v.mode;
            c.padding = 3;
            c.keyBits = v.keyBits;
            c.key = fromHex(v.key);
            c.iv = fromHex(v.iv);
            c.rc2EffectiveBits = v.rc2Bits;
            // The ChaCha20 row's iv is only the 12-byte nonce, so the block counter has to be
            // given apart from it, and that example starts at 1. The AES CTR row needs no such
            // number: its 16-byte iv is already the complete first counter block.
            c.initialCount = v.cipherId == 12 ? 1 : 0;
            auto enc = runCipher(c, fromHex(v.plain), true);
            EXPECT_TRUE(enc.ok) << v.name << " " << enc.lastError;
            // Passing the expected text through fromHex and toHex brings both sides to one
            // spelling. "85E813540F0AB405" would otherwise differ from the lower-case output by
            // its letters alone.
            EXPECT_EQ(toHex(enc.data), toHex(fromHex(v.cipher))) << v.name << " " << variant;
            // Decryption starts from the published ciphertext, not from enc.data. An error made
            // the same way in both directions would cancel out in a round trip but shows here.
            auto dec = runCipher(c, fromHex(v.cipher), false);
            EXPECT_EQ(toHex(dec.data), toHex(fromHex(v.plain))) << v.name << " " << variant;
        }
    });
}

// An authenticated row adds the associated data and the tag. It has no key size column and the
// test sets none, so AES-128 and AES-256 rows differ only in the length of the key text, 32
// against 64 digits.
struct AeadVector {
    const char *name;
    int cipherId, mode;
    const char *key, *iv, *aad, *plain, *cipher, *tag;
};

// The rows vary what GCM treats differently. A 12-byte IV forms the first counter block directly,
// while the 8-byte and 60-byte ones are hashed into it. TC3 has 64 bytes of text, exactly four
// blocks, and TC4 has 60, so its last block is partial. TC1 has neither text nor associated data
// and must still yield a tag.
const AeadVector kAead[] = {
    {"GCM TC1", 2, 6, "00000000000000000000000000000000", "000000000000000000000000", "", "", "",
     "58e2fccefa7e3061367f1d57a4e7455a"},
    {"GCM TC2", 2, 6, "00000000000000000000000000000000", "000000000000000000000000", "",
     "00000000000000000000000000000000", "0388dace60b6a392f328c2b971b2fe78", "ab6e47d42cec13bdf53a67b21257bddf"},
    {"GCM TC3", 2, 6, "feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888", "",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985",
     "4d5c2af327cd64a62cf35abd2ba6fab4"},
    {"GCM TC4", 2, 6, "feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
     "5bc94fbc3221a5db94fae95ae7121a47"},
    {"GCM TC5 (8-byte IV)", 2, 6, "feffe9928665731c6d6a8f9467308308", "cafebabefacedbad",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c742373806900e49f24b22b097544d4896b424989b5e1ebac0f07c23f4598",
     "3612d2e79e3b0785561be14aaca2fccb"},
    {"GCM TC6 (60-byte IV)", 2, 6, "feffe9928665731c6d6a8f9467308308",
     "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca701e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5",
     "619cc5aefffe0bfa462af43c1699d050"},
    {"GCM TC16 (AES-256)", 2, 6, "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888", "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
    {"ChaCha20-Poly1305 RFC 8439 2.8.2", 12, 7, "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f",
     "070000004041424344454647", "50515253c0c1c2c3c4c5c6c7",
     "4c616469657320616e642047656e746c656d656e206f662074686520636c617373206f66202739393a204966204920636f756c64206f6666657220796f75206f6e6c79206f6e652074697020666f7220746865206675747572652c2073756e73637265656e20776f756c642062652069742e",
     "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116",
     "1ae10b594f09e26a7e902ecbd0600691"},
};

// Each row goes through four kinds of call on one CipherCase: encrypt, decrypt with the right tag,
// decrypt with a damaged tag and, for GCM, decrypt with shortened tags. Only c.tag changes between
// them, so a different outcome can come from nothing but the tag.
TEST(CipherVectors, AeadKnownAnswersAndTamperedTags)
{
    forEachCpuVariant([](const char *variant) {
        for (auto &v : kAead) {
            CipherCase c;
            c.cipherId = v.cipherId;
            c.mode = v.mode;
            c.key = fromHex(v.key);
            c.iv = fromHex(v.iv);
            c.aad = fromHex(v.aad);
            auto enc = runCipher(c, fromHex(v.plain), true);
            // ASSERT returns from the lambda, so a failed encryption ends the remaining rows of
            // this variant.
            ASSERT_TRUE(enc.ok) << v.name << " " << enc.lastError;
            // Unlike the first table, the expected text is compared as written. New rows must
            // therefore be lower-case hex without spaces.
            EXPECT_EQ(toHex(enc.data), v.cipher) << v.name << " " << variant;
            EXPECT_EQ(toHex(enc.tag), v.tag) << v.name << " " << variant;

            // Encryption hands the tag back in its result, but decryption takes it as input, so it
            // has to be set before the call.
            c.tag = fromHex(v.tag);
            auto dec = runCipher(c, fromHex(v.cipher), false);
            EXPECT_TRUE(dec.ok) << v.name << " " << dec.lastError;
            EXPECT_EQ(toHex(dec.data), v.plain) << v.name;

            Bytes bad = fromHex(v.tag);
            // A single flipped bit must be enough for refusal. In TC1 byte 5 changes from 7e to 7f
            // while the other 15 bytes stay right.
            bad[5] ^= 1;
            c.tag = bad;
            EXPECT_FALSE(runCipher(c, fromHex(v.cipher), false).ok) << v.name;
            if (v.mode == 6) { // a 12-byte prefix of the tag is accepted, 11 bytes never
                Bytes full = fromHex(v.tag);
                // GCM permits shortened tags, and 12 bytes (96 bits) is the least accepted here.
                // For TC1 that leaves 58e2fccefa7e3061367f1d57.
                c.tag = Bytes(full.begin(), full.begin() + 12);
                EXPECT_TRUE(runCipher(c, fromHex(v.cipher), false).ok) << v.name;
                // The 11 bytes left are still a correct prefix, so the refusal can only come from
                // the length.
                c.tag.pop_back();
                EXPECT_FALSE(runCipher(c, fromHex(v.cipher), false).ok) << v.name;
            }
        }
    });
}

// Checks the one-shot function first, then the incremental object against the same published tag,
// and last the empty message.
TEST(CipherVectors, Poly1305Rfc8439)
{
    // The 32-byte key is two halves: the first 16 bytes are the multiplier r, which is clamped
    // before use, and the last 16 are s, added at the end.
    Bytes key = fromHex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
    // The text is 34 bytes, two full 16-byte blocks and 2 bytes over, so the short final block is
    // exercised too.
    Bytes msg = asBytes("Cryptographic Forum Research Group");
    unsigned char tag[16];
    ASSERT_TRUE(poly1305Auth(key.data(), msg.data(), uint32_t(msg.size()), tag));
    EXPECT_EQ(toHex(tag, 16), "a8061dc1305136c6c22b8baf0c0127a9");
    // Pieces of any size give the same tag; init then finish gives s.
    for (size_t step : {1u, 15u, 16u, 17u}) {
        // Each step size gets a fresh object, because the running sum and any buffered bytes
        // belong to one message.
        _zdPoly1305 p;
        p.init(key.data());
        // The step sizes cut the 34 bytes at different places around the 16-byte block. Step 15
        // gives 15, 15 and 4, so blocks straddle calls; 16 gives 16, 16 and 2; 17 gives 17 and 17,
        // each leaving bytes over after a whole block. The min keeps the last piece within the
        // message.
        for (size_t i = 0; i < msg.size(); i += step)
            p.update(msg.data() + i, uint32_t(std::min(step, msg.size() - i)));
        unsigned char t[16];
        p.finish(t);
        EXPECT_EQ(toHex(t, 16), "a8061dc1305136c6c22b8baf0c0127a9") << step;
    }
    _zdPoly1305 p;
    p.init(key.data());
    unsigned char t[16];
    // With no update call the sum stays zero, and adding s to zero leaves s itself.
    p.finish(t);
    // Bytes 16 to 31 of the key are s, so the expected tag is read from the key and needs no
    // constant of its own.
    EXPECT_EQ(toHex(t, 16), toHex(Bytes(key.begin() + 16, key.end())));
}
