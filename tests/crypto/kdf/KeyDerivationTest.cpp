// Password-based keys and encryption (PBKDF1/2, PBES1/2, the Java extension's
// PBEWithMD5AndTripleDES), the pass-phrase key, one-call AES, AES key wrap and
// the secrets kept encrypted in memory, against the standards' vectors and
// the Python peer.
#include <gtest/gtest.h>

#include <climits>

#include "tests/crypto/CipherHarness.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/CryptAes.h"
#include "crypto/cipher/EasyAes.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/kdf/PassPhrase.h"
#include "crypto/kdf/Pkcs5.h"
#include "crypto/cipher/SecureData.h"

using namespace cryptotest;

namespace {

// Checks password-based key derivation and encryption, AES key wrap and the encrypted in-memory
// secrets. Where a published vector exists the result is compared with it; elsewhere our output is
// collected beside a JSON case and a single Python run at the end of the test checks the whole
// batch. Most encryptions are also decrypted again, so both directions are covered. The refusal
// checks look at the return value and, in many places, at the log text or at an emptied output.
// The small helpers here only convert between Bytes, DataBuffer and hex.
DataBuffer db(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

Bytes bytesOf(const DataBuffer &d) { return Bytes(d.getData(), d.getData() + d.getSize()); }

std::string hexOf(const DataBuffer &d) { return toHex(d.getData(), d.getSize()); }

} // namespace

TEST(KeyDerivation, Pbkdf2Rfc6070AndLengthRules)
{
    // A SHA-1 block gives 20 bytes, so the 25-byte key needs a second block, of which 5 bytes are
    // used. The 10-byte key is the start of the 20-byte key with the same two iterations, since a
    // shorter length only cuts the result.
    const struct {
        const char *password, *salt;
        int iterations, length;
        const char *dk;
    } kRfc6070[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 0, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"}, // 0 acts as 1
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {"password", "salt", 2, 10, "ea53bee9e6b0fb4fa720"},
    };
    RecordingLog log;
    for (auto &v : kRfc6070) {
        DataBuffer out;
        // The output starts with old text to show that the derived key replaces it and is not
        // appended.
        out.append("old", 3);
        ASSERT_TRUE(Pkcs5::Pbkdf2Password(v.password, "sha1", db(asBytes(v.salt)), v.iterations, v.length, out, log));
        EXPECT_EQ(hexOf(out), v.dk) << v.password << " " << v.iterations;
    }
    DataBuffer out;
    EXPECT_FALSE(Pkcs5::Pbkdf2Password("password", "sha-3-whatever", db(asBytes("salt")), 1, 20, out, log))
        << "an unknown hash name must not fall back to SHA-1";
}

// A negative count fails at once (it used to run about 2^32 rounds), in
// every form that takes a count.
TEST(KeyDerivation, Pbkdf2RefusesNegativeCounts)
{
    const Bytes salt = pseudoRandom(8, 3), iv = pseudoRandom(16, 4);
    // INT32_MIN is included because it has no positive counterpart in 32 bits, so a check that
    // negates the count first would not catch it.
    for (int iterations : {-1, -4096, INT32_MIN}) {
        RecordingLog log;
        DataBuffer out;
        out.append("old", 3);
        DataBuffer pw = db(asBytes("password"));
        EXPECT_FALSE(Pkcs5::Pbkdf2(pw, "sha256", db(salt), iterations, 32, out, log)) << iterations;
        // The output held "old" before the call, so a size of 0 shows that a failure clears it and
        // no stale bytes can be taken for a key.
        EXPECT_EQ(out.getSize(), 0u) << iterations;
        EXPECT_NE(log.errors.find("Iteration count must not be negative."), std::string::npos) << log.errors;
        EXPECT_FALSE(Pkcs5::Pbkdf2Password("password", "sha1", db(salt), iterations, 20, out, log)) << iterations;
        DataBuffer in = db(pseudoRandom(16, 5)), enc;
        EXPECT_FALSE(Pkcs5::Pbes2Encrypt("pw", "sha256", 2, 128, 128, db(salt), iterations, db(iv), in, enc, log));
        EXPECT_EQ(enc.getSize(), 0u);
        EXPECT_FALSE(Pkcs5::Pbes2Decrypt("pw", "sha256", 2, 128, 128, db(salt), iterations, db(iv), in, enc, log));
        DataBuffer block;
        // This form takes the count unsigned, so -1 arrives as 4294967295 and INT32_MIN as
        // 2147483648. It therefore has to refuse the upper half of the range itself.
        EXPECT_FALSE(Pkcs5::pbkdf2Block(pw.getData(), pw.getSize(), salt.data(), uint32_t(salt.size()),
                                        uint32_t(iterations), 1, kHashSha1, 20, block));
        EXPECT_EQ(block.getSize(), 0u);
    }

    DataBuffer block, pw = db(asBytes("password"));
    const Bytes rfcSalt = asBytes("salt");
    // The same function with a valid count and block number 1 gives the RFC 6070 key for two
    // iterations, so the refusals above are not simply a function that always fails.
    EXPECT_TRUE(Pkcs5::pbkdf2Block(pw.getData(), pw.getSize(), rfcSalt.data(), uint32_t(rfcSalt.size()), 2, 1,
                                   kHashSha1, 20, block));
    EXPECT_EQ(hexOf(block), "ea600e44311f192490414fa62d3027f05da0c066");
}

TEST(KeyDerivation, Pbkdf1AndPbesAgainstPeer)
{
    std::vector<std::string> cases;
    std::vector<std::string> ours;
    RecordingLog log;
    uint32_t seed = 70;
    for (int iterations : {1, 2, 1000})
        for (size_t len : {1u, 7u, 8u, 33u}) {
            // Each value gets its own seed, taken in order: the first round uses 71 for the salt,
            // 72 for the plain text and 73 for the IV. The password then contains the last seed,
            // "pass 73", so it changes every round too.
            Bytes salt = pseudoRandom(8, ++seed), plain = pseudoRandom(len, ++seed), iv = pseudoRandom(16, ++seed);
            std::string pw = "pass " + std::to_string(seed), its = std::to_string(iterations);
            std::string common = ",\"key\":\"" + toHex(asBytes(pw)) + "\",\"salt\":\"" + toHex(salt) +
                                 "\",\"iterations\":" + its + ",\"data\":\"" + toHex(plain) + "\"";
            // Both requests must give 16 bytes, so the peer is asked for a length of 16 each time.
            for (int keyLen : {16, 20}) { // MD5 gives at most its 16 bytes
                DataBuffer dk;
                ASSERT_TRUE(Pkcs5::Pbkdf1(pw.c_str(), "md5", db(salt), iterations, keyLen, dk, log));
                ours.push_back(hexOf(dk));
                cases.push_back("{\"kind\":\"pbkdf1\",\"alg\":\"md5\",\"length\":16" + common + "}");
            }
            DataBuffer in = db(plain), out;
            ASSERT_TRUE(Pkcs5::Pbes1Encrypt(pw.c_str(), "md5", 7, db(salt), iterations, in, out, log));
            ours.push_back(hexOf(out));
            cases.push_back("{\"kind\":\"pbes1\",\"alg\":\"md5\"" + common + "}");
            DataBuffer back;
            ASSERT_TRUE(Pkcs5::Pbes1Decrypt(pw.c_str(), "md5", 7, 0, db(salt), iterations, out, back, log));
            EXPECT_TRUE(bytesOf(back) == plain);

            // Key sizes are in bits for our call and in bytes for the peer, so 192 becomes 24. The
            // IV must match the cipher's block, 8 bytes for triple DES and 16 for AES, and is cut
            // from the same 16 random bytes.
            const struct {
                int cipherId, keyBits;
                const char *peer;
                size_t ivLen;
            } kPbes2[] = {{2, 128, "aes", 16}, {2, 256, "aes", 16}, {7, 192, "3des", 8}};
            for (auto &c : kPbes2) {
                DataBuffer ivDb = db(Bytes(iv.begin(), iv.begin() + long(c.ivLen))), in2 = db(plain), enc;
                ASSERT_TRUE(Pkcs5::Pbes2Encrypt(pw.c_str(), "sha256", c.cipherId, c.keyBits, 128, db(salt), iterations,
                                                ivDb, in2, enc, log));
                ours.push_back(hexOf(enc));
                cases.push_back("{\"kind\":\"pbes2\",\"alg\":\"sha256\",\"cipher\":\"" + std::string(c.peer) +
                                "\",\"length\":" + std::to_string(c.keyBits / 8) + ",\"iv\":\"" +
                                toHex(ivDb.getData(), ivDb.getSize()) + "\"" + common + "}");
                DataBuffer dec;
                ASSERT_TRUE(Pkcs5::Pbes2Decrypt(pw.c_str(), "sha256", c.cipherId, c.keyBits, 128, db(salt),
                                                iterations, ivDb, enc, dec, log));
                EXPECT_TRUE(bytesOf(dec) == plain);
            }
            for (Bytes s : {salt, Bytes{1, 2, 3, 4, 1, 2, 3, 4}}) { // equal halves take the rearranged first half
                DataBuffer in3 = db(plain), enc;
                // The first argument sets the direction: despite the function's name, true
                // encrypts and false decrypts.
                ASSERT_TRUE(Pkcs5::PBEWithMD5AndTripleDES_decrypt(true, pw.c_str(), db(s), iterations, in3, enc, log));
                ours.push_back(hexOf(enc));
                cases.push_back("{\"kind\":\"pbe_md5_3des\",\"key\":\"" + toHex(asBytes(pw)) + "\",\"salt\":\"" +
                                toHex(s) + "\",\"iterations\":" + its + ",\"data\":\"" + toHex(plain) + "\"}");
                DataBuffer dec;
                ASSERT_TRUE(Pkcs5::PBEWithMD5AndTripleDES_decrypt(false, pw.c_str(), db(s), iterations, enc, dec, log));
                EXPECT_TRUE(bytesOf(dec) == plain);
            }
        }
    auto peer = runPythonPeer(cases);
    ASSERT_EQ(peer.size(), ours.size()) << "python peer did not run";
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], peer[i]) << cases[i].substr(0, 60);
}

TEST(KeyDerivation, PbesRefusals)
{
    RecordingLog log;
    DataBuffer in, out, iv;
    in.append("secret data", 11);
    // The salt must be exactly 8 bytes; one too few, one too many and none at all are all refused
    // with the same message.
    for (size_t n : {7u, 9u, 0u}) {
        log.errors.clear();
        EXPECT_FALSE(Pkcs5::PBEWithMD5AndTripleDES_decrypt(true, "pw", db(pseudoRandom(n, 1)), 5, in, out, log));
        EXPECT_NE(log.errors.find("Salt must be 8 bytes."), std::string::npos);
    }
    EXPECT_FALSE(Pkcs5::PBEWithMD5AndTripleDES_decrypt(true, "pw", db(pseudoRandom(8, 1)), 0, in, out, log))
        << "no iterations would leave key bytes unset";
    // Id 13 lies just past the last known cipher id, 12. It has to be refused by name in the log
    // and must not fall back to another cipher.
    EXPECT_FALSE(Pkcs5::Pbes2Encrypt("pw", "sha1", 13, 128, 128, db(pseudoRandom(8, 1)), 10, iv, in, out, log));
    EXPECT_NE(log.errors.find("Encryption algorithm ID is invalid for PBES2 encrypt"), std::string::npos);

    // A wrong password fails the padding check instead of returning garbage.
    DataBuffer enc, dec;
    DataBuffer iv16 = db(pseudoRandom(16, 3));
    ASSERT_TRUE(Pkcs5::Pbes2Encrypt("right", "sha1", 2, 256, 128, db(pseudoRandom(8, 2)), 100, iv16, in, enc, log));
    // The salt is made again from the same seed, so only the password differs. A wrong key can by
    // chance decrypt to valid padding, so the fixed inputs matter here: with them the outcome is
    // the same on every run.
    EXPECT_FALSE(Pkcs5::Pbes2Decrypt("wrong", "sha1", 2, 256, 128, db(pseudoRandom(8, 2)), 100, iv16, enc, dec, log));

    // Cipher id 333 wraps the key data with the derived key and ignores the IV.
    DataBuffer keyData = db(pseudoRandom(24, 4)), wrapped, unwrapped;
    ASSERT_TRUE(Pkcs5::Pbes2Encrypt("pw", "sha256", 333, 256, 0, db(pseudoRandom(8, 5)), 10, iv, keyData, wrapped, log));
    // Key wrap adds 8 bytes to its input, so 24 become 32. Encryption gets an empty IV and
    // decryption a 16-byte one, and the data still comes back.
    EXPECT_EQ(wrapped.getSize(), 32u);
    ASSERT_TRUE(Pkcs5::Pbes2Decrypt("pw", "sha256", 333, 256, 0, db(pseudoRandom(8, 5)), 10, iv16, wrapped, unwrapped,
                                    log));
    EXPECT_EQ(hexOf(unwrapped), hexOf(keyData));
}

TEST(KeyDerivation, AesKeyWrapRfc3394)
{
    const struct {
        const char *kek, *keyData, *wrapped;
    } kVectors[] = {
        {"000102030405060708090A0B0C0D0E0F", "00112233445566778899AABBCCDDEEFF",
         "1FA68B0A8112B447AEF34BD8FB5A7B829D3E862371D2CFE5"},
        {"000102030405060708090A0B0C0D0E0F1011121314151617", "00112233445566778899AABBCCDDEEFF",
         "96778B25AE6CA435F92B5B97C050AED2468AB8A17AD84E5D"},
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
         "00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F",
         "28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21"},
    };
    RecordingLog log;
    for (auto &v : kVectors) {
        DataBuffer out, back;
        ASSERT_TRUE(_zdCryptAes2::aesKeyWrap(db(fromHex(v.kek)), db(fromHex(v.keyData)), out, log));
        // The vectors are written in capitals, so they are decoded and encoded again to match the
        // lowercase hex of hexOf.
        EXPECT_EQ(hexOf(out), toHex(fromHex(v.wrapped)));
        ASSERT_TRUE(_zdCryptAes2::aesKeyUnwrap(db(fromHex(v.kek)), out, back, log));
        EXPECT_EQ(hexOf(back), toHex(fromHex(v.keyData)));
        Bytes otherKek = fromHex(v.kek);
        // A single changed bit in the key-encryption key must make the unwrap fail, because the
        // wrapped data carries a check value that comes out right only under the correct key.
        otherKek[5] ^= 1;
        log.errors.clear();
        EXPECT_FALSE(_zdCryptAes2::aesKeyUnwrap(db(otherKek), out, back, log));
        EXPECT_NE(log.errors.find("KEK is not the correct key."), std::string::npos);
    }
    DataBuffer out;
    // The wrap works on 8-byte units, so 12 bytes are refused and not padded. A single unit is
    // accepted just below and gives 8 + 8 = 16 bytes.
    EXPECT_FALSE(_zdCryptAes2::aesKeyWrap(db(pseudoRandom(16, 1)), db(pseudoRandom(12, 2)), out, log));
    EXPECT_NE(log.errors.find("multiple of 8 bytes"), std::string::npos);
    ASSERT_TRUE(_zdCryptAes2::aesKeyWrap(db(pseudoRandom(16, 1)), db(pseudoRandom(8, 2)), out, log));
    EXPECT_EQ(out.getSize(), 16u);

    DataBuffer key = db(pseudoRandom(32, 3)), iv = db(pseudoRandom(12, 4)), aad = db(asBytes("header"));
    DataBuffer plain = db(pseudoRandom(40, 5)), cipher, tag, dec;
    ASSERT_TRUE(_zdCryptAes2::aesGcmKeyWrap(key, iv, aad, plain, cipher, tag, log));
    EXPECT_EQ(tag.getSize(), 16u);
    ASSERT_TRUE(_zdCryptAes2::aesGcmDecrypt(key, iv, aad, cipher, tag, dec, log));
    EXPECT_EQ(hexOf(dec), hexOf(plain));
    Bytes badTag = bytesOf(tag);
    // Changes one bit in the last byte of the tag, so a comparison that stopped before the full 16
    // bytes would be noticed.
    badTag[15] ^= 4;
    EXPECT_FALSE(_zdCryptAes2::aesGcmDecrypt(key, iv, aad, cipher, db(badTag), dec, log));
}

TEST(KeyDerivation, PassPhraseAndOneCallAes)
{
    std::vector<std::string> cases, ours;
    for (const char *phrase : {"", "a", "correct horse", "\xc3\xa9t\xc3\xa9"}) {
        DataBuffer key;
        // The buffer already holds 8 bytes. A size of 32 after the call shows that the key
        // replaces them; appending would give 40.
        key.append("previous", 8);
        PassPhrase::keyFromCString(phrase, key);
        EXPECT_EQ(key.getSize(), 32u);
        ours.push_back(hexOf(key));
        cases.push_back("{\"kind\":\"passphrase\",\"data\":\"" + toHex(asBytes(phrase)) + "\"}");
    }
    // The one-call AES is AES-CBC under a zero IV with count-byte padding.
    RecordingLog log;
    // Sizes that are not real AES key sizes are moved to one: 100 acts as 128 and 200 as 256.
    for (int bits : {100, 128, 200, 256})
        for (size_t len : {1u, 16u, 45u}) {
            Bytes k = pseudoRandom(32, uint32_t(bits + len)), plain = pseudoRandom(len, 9);
            DataBuffer out, back;
            ASSERT_TRUE(EasyAes::encryptData(bits, nullptr, db(k), plain.data(), uint32_t(len), out, log));
            // Padding is always added, so a full block grows by another one: 1 byte becomes 16, 16
            // become 32 and 45 become 48.
            EXPECT_EQ(out.getSize(), (len / 16 + 1) * 16);
            // The 32-byte key is passed whole in every case. For up to 128 bits only its first 16
            // bytes count, so the peer gets just those.
            size_t keyBytes = bits <= 128 ? 16 : 32;
            ours.push_back(hexOf(out));
            cases.push_back(
                "{\"kind\":\"encrypt\",\"alg\":\"aes\",\"mode\":\"cbc\",\"padding\":0,\"key\":\"" +
                toHex(Bytes(k.begin(), k.begin() + long(keyBytes))) + "\",\"iv\":\"" + std::string(32, '0') +
                "\",\"data\":\"" + toHex(plain) + "\"}");
            ASSERT_TRUE(EasyAes::decryptData(bits, nullptr, db(k), out.getData(), out.getSize(), back, log));
            EXPECT_TRUE(bytesOf(back) == plain);
        }
    auto peer = runPythonPeer(cases);
    ASSERT_EQ(peer.size(), ours.size()) << "python peer did not run";
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], peer[i]) << cases[i].substr(0, 60);

    StringBuffer text;
    text.append("abc");
    ASSERT_TRUE(EasyAes::encryptString(256, "vault master", text, log));
    // The string form encrypts in place and stores Base64: "abc" is padded to 16 bytes, which take
    // 24 characters.
    EXPECT_EQ(text.getSize(), 24u);
    ASSERT_TRUE(EasyAes::decryptString(256, "vault master", text, log));
    EXPECT_STREQ(text.getString(), "abc");
    // Valid Base64 for the three bytes "abc", so the decoding succeeds and the failure comes from
    // the length of the ciphertext.
    text.setString("QUJD");
    EXPECT_FALSE(EasyAes::decryptString(256, "vault master", text, log)) << "3 bytes are no CBC ciphertext";
    EXPECT_EQ(text.getSize(), 0u);
    text.setString("abc");
    EXPECT_FALSE(EasyAes::encryptString(256, nullptr, text, log));
    // A failed call empties the text, so a caller who misses the return value is not left with
    // plain text that looks like a result.
    EXPECT_EQ(text.getSize(), 0u);
    DataBuffer none;
    // Empty input with a null data pointer counts as success, not as an error.
    EXPECT_TRUE(EasyAes::encryptData(256, "p", none, nullptr, 0, none, log));
}

TEST(KeyDerivation, SecretsKeptEncrypted)
{
    RecordingLog log;
    DataBuffer key, out;
    zdSecureData secret;
    // The key buffer belongs to the caller and is empty at first, so the first store fills it with
    // a new 32-byte key. The secret can be read back only with that same buffer, so the two must
    // be kept together.
    ASSERT_TRUE(secret.setSecData(key, (const unsigned char *)"pin", 3, log));
    EXPECT_EQ(key.getSize(), 32u);
    EXPECT_FALSE(secret.isEmpty());
    ASSERT_TRUE(secret.getSecData(key, out, log));
    EXPECT_EQ(std::string((const char *)out.getData(), out.getSize()), "pin");
    Bytes firstKey = bytesOf(key);
    ASSERT_TRUE(secret.setSecData(key, pseudoRandom(16, 1).data(), 16, log));
    // If a later store made a new key, anything else encrypted under the old one could no longer
    // be read.
    EXPECT_TRUE(bytesOf(key) == firstKey) << "a later store reuses the owner's key";

    DataBuffer noKey;
    // The output still holds "pin" from the earlier read, so the size of 0 below shows that a
    // failed read clears it.
    EXPECT_FALSE(secret.getSecData(noKey, out, log));
    EXPECT_EQ(out.getSize(), 0u);

    zdSecureData copy;
    DataBuffer copyKey;
    // The arguments are the target's key, the source's key and the source. The copy is encrypted
    // under a key of its own, so it can be read with copyKey alone and does not depend on the
    // first owner's key.
    copy.copySecData(copyKey, key, secret);
    ASSERT_TRUE(copy.getSecData(copyKey, out, log));
    EXPECT_EQ(toHex(bytesOf(out)), toHex(pseudoRandom(16, 1)));
    EXPECT_FALSE(bytesOf(copyKey) == firstKey);
    zdSecureData empty;
    // The target holds a secret at this point, so copying an empty one must clear it and not leave
    // the old value in place.
    copy.copySecData(copyKey, key, empty);
    EXPECT_TRUE(copy.isEmpty());

    zdSecureString s;
    DataBuffer sKey;
    ASSERT_TRUE(s.setSecString(sKey, "", log));
    // An empty string counts as no secret, but reading it is still a success that gives empty
    // text, so callers need no special case.
    EXPECT_TRUE(s.isEmpty());
    XString x;
    EXPECT_TRUE(s.getSecString(sKey, x, log));
    EXPECT_EQ(x.getSizeUtf8(), 0u);
    ASSERT_TRUE(s.setSecString(sKey, "p\xc3\xa4ss", log));
    ASSERT_TRUE(s.getSecString(sKey, x, log));
    EXPECT_STREQ(x.getUtf8(), "p\xc3\xa4ss");
    StringBuffer sb;
    // Gives the stored UTF-8 bytes directly, without going through an XString. The two-byte letter
    // must come back unchanged in both forms.
    ASSERT_TRUE(s.getSecStringBytes(sKey, sb, log));
    EXPECT_STREQ(sb.getString(), "p\xc3\xa4ss");
    s.wipe();
    EXPECT_TRUE(s.isEmpty());
}
