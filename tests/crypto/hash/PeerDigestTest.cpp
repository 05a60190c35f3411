// Digests, HMAC and PBKDF2 against Python's hashlib/hmac and openssl dgst, for
// lengths around every block boundary and random lengths up to 70,000 bytes.
#include <gtest/gtest.h>

#include "tests/crypto/CryptoTestUtil.h"
#include "tests/crypto/DigestAlgorithms.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "crypto/kdf/Pkcs5.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"

using namespace cryptotest;

namespace {

// Compares digests, HMAC and PBKDF2 with independent implementations. The hashlib tests first
// compute all our results while building matching JSON cases, then send the cases to one Python
// run and compare the answers by index, so both lists must grow together. The openssl test runs
// the tool once per message instead. Inputs come from seeded pseudo-random bytes.
std::vector<size_t> testLengths()
{
    std::vector<size_t> v;
    // Every length from 0 to 130 covers the padding limits and block edges of both the 64-byte and
    // the 128-byte hashes, with two bytes to spare.
    for (size_t n = 0; n <= 130; ++n)
        v.push_back(n);
    // Twenty bytes make ten more lengths. Each pair is read with the high byte first, so a length
    // lies between 0 and 65535.
    Bytes r = pseudoRandom(20, 99);
    for (size_t i = 0; i < r.size(); i += 2)
        v.push_back(size_t(r[i]) * 256 + r[i + 1]);
    return v;
}

// Data and key travel as hex, so arbitrary bytes need no JSON escaping. The key is left empty for
// plain digests.
std::string jsonCase(const std::string &kind, const std::string &alg, const Bytes &data, const Bytes &key = {})
{
    return "{\"kind\":\"" + kind + "\",\"alg\":\"" + alg + "\",\"data\":\"" + toHex(data) + "\",\"key\":\"" +
           toHex(key) + "\"}";
}

} // namespace

TEST(PeerDigests, HashlibAgreesForEveryLength)
{
    const char *names[] = {"md5", "sha1", "sha256", "sha384", "sha512"};
    std::vector<std::string> cases;
    std::vector<std::string> ours;
    for (const char *name : names)
        for (size_t n : testLengths()) {
            Bytes msg = pseudoRandom(n, uint32_t(n) + 7);
            cases.push_back(jsonCase("digest", name, msg));
            unsigned char d[64];
            _zdHash::doHashRaw(msg.data(), uint32_t(n), digestAlgorithm(name).hashId, d);
            ours.push_back(toHex(d, digestAlgorithm(name).length));
        }
    auto peer = runPythonPeer(cases);
    // Checked before the loop, because a short answer list would make peer[i] read past its end.
    ASSERT_EQ(peer.size(), ours.size()) << "python peer did not run";
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], peer[i]) << cases[i].substr(0, 60);
}

// Each row first asks openssl whether it provides the digest with the
// providers its command loads; SHA-1 comes with the default one.
TEST(PeerDigests, OpensslDgstAgreesForLegacyDigests)
{
    using zdtest::OpensslProviders;
    struct {
        const char *dgst;
        int id;
        OpensslProviders providers;
    } algs[] = {{"md4", kHashMd4, OpensslProviders::Legacy},
                {"ripemd160", kHashRipemd160, OpensslProviders::Legacy},
                {"sha1", kHashSha1, OpensslProviders::Configured}};
    zdtest::PeerRows rows;
    for (auto &a : algs) {
        if (!rows.runs(a.dgst, zdtest::opensslAlgorithm("-digest-algorithms", a.dgst, a.providers)))
            continue;
        for (size_t n : {0u, 1u, 55u, 56u, 64u, 1000u, 65537u}) {
            Bytes msg = pseudoRandom(n, uint32_t(n));
            // With -r openssl prints the hex digest first and the file name after it, so only the
            // first 2 * hashLen characters are compared, 40 for SHA-1.
            std::string out =
                runPeer("openssl dgst" + zdtest::opensslProviderArgs(a.providers) + " -" + a.dgst + " -r", msg);
            unsigned char d[64];
            _zdHash::doHashRaw(msg.data(), uint32_t(n), a.id, d);
            // Stops on short output, such as an empty answer, and shows what the peer printed.
            ASSERT_GE(out.size(), 2 * _zdHash::hashLen(a.id)) << a.dgst << " peer output: " << out;
            EXPECT_EQ(out.substr(0, 2 * _zdHash::hashLen(a.id)), toHex(d, _zdHash::hashLen(a.id))) << a.dgst << n;
        }
    }
}

TEST(PeerDigests, HmacAgreesForKeysAroundTheBlockSize)
{
    const struct {
        const char *name;
        int id;
    } algs[] = {{"md5", kHashMd5}, {"sha1", kHashSha1}, {"sha256", kHashSha256}, {"sha384", kHashSha384},
                {"sha512", kHashSha512}};
    std::vector<std::string> cases, ours;
    // The key lengths surround both block sizes, because a key longer than the block is hashed
    // first. A 65-byte key is hashed for SHA-1 but only padded for SHA-512, where that starts at
    // 129. This makes 5 * 9 * 3 = 135 cases.
    for (auto &a : algs)
        for (size_t keyLen : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 129u, 200u})
            for (size_t n : {0u, 3u, 200u}) {
                Bytes key = pseudoRandom(keyLen, uint32_t(keyLen) + 1), msg = pseudoRandom(n, uint32_t(n) + 3);
                cases.push_back(jsonCase("hmac", a.name, msg, key));
                DataBuffer out;
                ASSERT_TRUE(Hmac::doHMAC(msg.data(), uint32_t(n), key.data(), int(keyLen), a.id, out));
                ours.push_back(toHex(out.getData(), out.getSize()));
            }
    auto peer = runPythonPeer(cases);
    ASSERT_EQ(peer.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], peer[i]) << cases[i].substr(0, 60);
}

TEST(PeerDigests, Pbkdf2AgreesWithHashlib)
{
    // The first name goes to Pbkdf2 and the second to hashlib, which lets the SHA-256 row test a
    // spelling with a dash and capitals on our side only.
    const struct {
        const char *name, *py;
    } algs[] = {{"sha1", "sha1"}, {"SHA-256", "sha256"}, {"sha384", "sha384"}, {"sha512", "sha512"}, {"md5", "md5"}};
    std::vector<std::string> cases, ours;
    LogNull log;
    // The lengths ask for partial and multiple blocks. With SHA-256, 33 bytes take one full
    // 32-byte block and one byte of a second; with MD5, 100 bytes take seven blocks, the last cut
    // to 4 bytes.
    for (auto &a : algs)
        for (int iterations : {1, 2, 1000})
            for (int length : {10, 20, 33, 64, 100}) {
                Bytes pw = asBytes("pass\0word"), salt = pseudoRandom(12, uint32_t(length));
                DataBuffer pwDb, saltDb, out;
                pwDb.append(pw.data(), uint32_t(pw.size()));
                saltDb.append(salt.data(), uint32_t(salt.size()));
                ASSERT_TRUE(Pkcs5::Pbkdf2(pwDb, a.name, saltDb, iterations, length, out, log));
                ours.push_back(toHex(out.getData(), out.getSize()));
                cases.push_back("{\"kind\":\"pbkdf2\",\"alg\":\"" + std::string(a.py) + "\",\"key\":\"" + toHex(pw) +
                                "\",\"salt\":\"" + toHex(salt) + "\",\"iterations\":" + std::to_string(iterations) +
                                ",\"length\":" + std::to_string(length) + "}");
            }
    auto peer = runPythonPeer(cases);
    ASSERT_EQ(peer.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], peer[i]) << cases[i];
}
