// Key derivation and Finished against known answers: the TLS 1.2 PRF vectors
// published with RFC 5246 and values from tls_known_answers.py
// (python3-cryptography's HMAC and hashes, an independent implementation).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsKeyDerivation.h"
#include "tests/net/tls/TlsTestBytes.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
using tlstest::pattern;
namespace kd = TlsKeyDerivation;

// Expected output in hex, keyed by the name of the case that must produce it. KnownAnswers joins
// this table with cases() by name and wants both to have the same size, so an entry added here
// needs a case with exactly the same name. The values hold only for the inputs fixed below and in
// cases().
const std::map<std::string, std::string> kAnswers = {
    {"tls1 prf even", "9f01917724aa20f1e9e2469aa342e34ce334f32dde028500cf6bf1e50bed63a9e24151d8c590b61b8babad501cb783ec9a89089af82c9b6409a4828a51bc437dbaa9d2fd66078be202d2ea598a97768128f94fdbe2160167d2bd8cf264e83ee16c1ce230"},
    {"tls1 prf odd", "4c585af88f969e86f3b62fd96e0b26acea2bf5c07f35f25f39641cc84c79f90468447aa8112cfe61fa04a7159c6f5086813bbb6473c755bd38003fba5983fb8228451ba54cc71c4407a8dbfb18145fc3acfc96a2f97f61f2cf8c19cd5fb7356f6b9923e9"},
    {"tls12 prf sha256 long seed", "d4c910fa9e6a33a6a5c006e78df4d9261804fd504ad42aa0ccddaab290b661ba341e3c2254c68dbe4cf0072f85cd974522e71ba9a645dbea9b22a69294bf5e2872c5077f8ecfd789d528636b452757655e4134fba2636573fd854aebfb226a13ab55211269e49d9a74e593777ea81af2587ef978b9216fd3acf3d28f0d0c3d0327598df6896dcebbf264b7fbd760676dd353352d15a40cb7084e5d0dc0c3821141320e0e952e1d6a80372b1b1ac36ea602efa56e43b8e3e8f8e1cfcf27808a7ec67a008084ac4441"},
    {"tls12 prf sha384 long seed", "8629c5cd5ba29724b9015c3e653bbe510aa6a48b895519a4f2d5409a45e8c2f4e874ab6a8c34661bcea87e420f14abf4f304ebb57e4dae885a603b8208591644bfb8ca1ddfbf181c5aa799a2e0a5d06a447851dc329f61379a10ec8f333492aca6c819dde67ee7aceb0c4dc802961bae4f6b768a36d59f3f2ee65c92d6cc35ef27327506950a42c43131216389d1f4ff3a2050298a497a4df8df1938d7a9ac56f69d1d396f8fe1b7abe593963cd882ee9352f8eb4e94dec7856c7f8e34ec12ac883ad54a08211343"},
    {"ssl3 master", "4e4dfe3dfca5e5f834d0b97caa01f7e344614dcb3eb1bf5d6e5114c8171934aec567208935f5babdc57f7ffbe3af0359"},
    {"tls10 master", "1549afa99ab27f1195a6c497466ad7f37fb0242d6655dac63668193e55c8158c387c7c2a2aa938ed875ea1a4852582af"},
    {"tls12 master sha256", "6d0411a6ea27e0a49d9a885eccfc3c8b9e3c1d1ff23f889d894ce97a954250bdb4cb3abe35612be295a776a230d5ca64"},
    {"tls12 master sha384", "8365efb13ca608fc7045d9a01874bde6edf7f332236467ef4450be151d72d99d8db2dc94eb99a5b7984fe0d9e7958499"},
    {"ssl3 key block", "e71589fba375641b63371b8b9272d5a0ff70778089da0af23347a4a8ec308aa87accfb9eb182d1281e86507f56d5336f1a843034952e152667371d217b058d298648a8312144a47d1081f55fba3b349b74e3d8d77c7c4e22ec4870798e55b49c15af1db814625244fb67f0d199e5f95859f8037ab7ac657d3c12efcf6a2c6304381a57c52ef1dd5e84a08849abca9e6cdfbc7e3ebb053d499b20b2b0177727986a6552d2567cd16cf39092c8fb577a0d20770d91bcb7d6b1f4ba335fce7d86b132a7ade2d2fb901fedfbed6851d8dad5476046369573804739f491075bdf92b9cdef31afddf752493e1364326904cae257581c1284d1b0e3c2f2ccdce9db2996"},
    {"tls11 key block", "9c49426755c4354a73dd8782dd8c212a90117a6587094bcb4c3c034363164bceddf8b1a43598c30ad7eb951000e0fb122df69541525c089f49f4a810e3bcde8381ea5019bd5b6ece684ef777b38d256c85f0725e0b16ccb5ee20cd0b4f8c8fbb743cef3049d03982d50c2844d2f10b416132cf209604a2e46c96b93ac730ac4a3a139f23a5641df134b3313822bf49e47d052fa55a4426b453c093031ad2d8e0456e753cb7c5c40a135d8e1b6baccc6d59e09ec0984746120c3b2e67c1893d35c893407dc7abc0dfeabb9445980f49464f35d86144fa4c4d7d37a67587191dae2294d3d70da0e2b24d3efc475411efc4d5116b728a7e6e663d283929cd3f58db"},
    {"tls12 key block sha256", "007acdf2e4ccc043c2c608aecd46d8b868e9dee92be00b53e0eed7e5e08db6e90c3e37b5e5914daedd29d5cc043400362ecb0b851594b5330033f8155484e9d9fd574c3221a7b5d6c433be522e723c9ca0365513a2f743e3ecc3771f08dee0bdb14184238365a3142df627ab01634d56c94b644ea76ca6aa0b5133ebe726935ff8cd4382a3bbc16dd9a1bda903ea437f503970f5697122772ed895366d1967c395a2cfc2f55ec7ece7b49d7b8573979eb68a3a595cbc77c182f1b1c79963ad1d82385687ea897ad245f5c472f9844a9fa74032b793a6765a50b50551fe6892dc55bc001315ca9dd9d397778cdf1efb3f2a2bc4f1fb5b5b230157d0c3dc27297f"},
    {"tls12 key block sha384", "a07e26590ee73c63fa4c41ae292d0fddd0780c10a5dcf298806c7ab2e43a0814a0c138af50635e3f9c2a5b5fe7fe374cdebc17b2080091df5b32835b19eb6182a3984ecba0a5c32aea6464cde25fe8dafbb89505243878f7a67b9270384db335df1308c9780005b5b7cc9b716f7d2d9c11588c4864d37747e2e1e80787dff9540099a0a98a70ba96b767b498ae2a3a279c4c8cc27433bf5a5f483b8a876dd5976e7af139a68e5f1955721d94416a73e89251e24c29da7c7a247260e8992235ec3ec84ff9e4e126438abcc5b9efcad61c2bbfd9ab73d64e4122914fa98953effe883deae26f8c0bf84f930d5bb4e501e055d3551279fd72d233cd538441b3f68a"},
    {"ssl3 finished client", "7bedc0f4b4158726e4ae4ce47caedee9818b2bf612be11382bc1f035c175c2e5b3f793e9"},
    {"ssl3 finished server", "be0ffc92e892b49fd516800e5e9a455bdff740b33c7a26be308770a4b6ddb57d89dd14ad"},
    {"tls10 finished client", "d4b8973fadf72864a4915359"},
    {"tls10 finished server", "0ef61ecb85cfac85307fd6ec"},
    {"tls12 finished client sha256", "ebe7bedfea3f60344fc2317e"},
    {"tls12 finished server sha384", "208ea6dbd8d4db8e80f940f0"},
    {"tls10 extended master", "ea73c810d140727dfa6068d334cf161221b2324e93b20b582aac134e0d13662cd35593b3b7cd4727a7ff38021e39fb55"},
    {"tls12 extended master sha256", "f0724b407d84d5d0473da20fdfa514b8718a3efd76127de4d6e200928dc49ea56f84e468fd1785f8274c32acf2836199"},
    {"tls12 extended master sha384", "59ce3004bfae4f317cfbfbc0f645102c8e867cdf8da6025cb1690fe261019e3c9716223e6e5039c4f08dbfa8fd7a61db"},
    {"tls12 prf sha256 vector", "e3f229ba727be17b8d122620557cd453c2aab21d07c3d495329b52d4e61edb5a6b301791e90d35c9c9a46b4e14baf9af0fa022f7077def17abfd3797c0564bab4fbc91666e9def9b97fce34f796789baa48082d122ee42c5a72e5a5110fff70187347b66"},
    {"tls12 prf sha384 vector", "7b0c18e9ced410ed1804f2cfa34a336a1c14dffb4900bb5fd7942107e81c83cde9ca0faa60be9fe34f82b1233c9146a0e534cb400fed2700884f9dc236f80edd8bfa961144c9e8d792eca722a7b32fc3d416d473ebc2c5fd4abfdad05d9184259b5bf8cd4d90fa0d31e2dec479e4f1a26066f2eea9a69236a3e52655c9e9aee691c8f3a26854308d5eaa3be85e0990703d73e56f"},
};

// Shared inputs of the cases. Each has its own pattern seed, so mixing up the client and server
// randoms, for example, changes the result instead of passing unnoticed. They live at namespace
// scope, which lets the closures made by cases() keep plain pointers to them.
const Bytes kClientRandom = pattern(32, 0x11), kServerRandom = pattern(32, 0x80), kMaster = pattern(48, 0x23),
            kTranscript = pattern(300, 0x05);

// A pre-master secret in the RSA form: the version bytes 3, 3 and 46 more, 48 in all.
Bytes preMaster()
{
    Bytes b = pattern(46, 0x40);
    b.insert(b.begin(), {3, 3});
    return b;
}

// Looks a suite up by its two bytes, high byte first: 0xC030 is searched as C0, 30.
const TlsCipherSuite &suite(uint32_t id)
{
    const TlsCipherSuite *s = TlsCipherSuites::findById(static_cast<unsigned char>(id >> 8),
                                                        static_cast<unsigned char>(id));
    // A missing suite fails the test but must still yield a reference, so the empty suite stands
    // in. ASSERT_NE could not be used here, since it returns without a value.
    EXPECT_NE(s, nullptr);
    return s ? *s : TlsCipherSuites::empty();
}

// One derivation to check. The name is the key into kAnswers, outLen the number of bytes that run
// writes to the buffer it is given, and run returns whether the derivation succeeded.
struct Case {
    const char *name;
    size_t outLen;
    std::function<bool(unsigned char *)> run;
};

// 34 characters; with the 200-byte seed the PRF has to take 234 bytes of label and seed.
const char kLongLabel[] = "a label longer than the usual ones";

// Builds the whole table. Nothing is derived yet: each row holds a closure that KnownAnswers runs
// later, after this function has returned, so the closures must own or outlive what they use.
std::vector<Case> cases()
{
    // The vectors made here are locals. The closures capture them by value, so each keeps its own
    // copy once this function is left.
    const Bytes pre = preMaster();
    const Bytes s48 = pattern(48, 1), s47 = pattern(47, 1), seed64 = pattern(64, 9), long48 = pattern(48, 3),
                seed200 = pattern(200, 5);
    const Bytes v256s = hex("9bbe436ba940f017b17652849a71db35"), v256seed = hex("a0ba9f936cda311827a6f796ffd5198c");
    const Bytes v384s = hex("b80b733d6ceefcdc71566ea48e5567df"), v384seed = hex("cd665cf6a8447dd6ff8b27555edb7465");
    // Works in two steps: the outer call binds hash, secret, label and seed, and the closure it
    // returns takes the output and its size, the form that sized() expects. Secret and seed are
    // copied into the closure. The label is kept as a pointer, which is enough for string literals
    // and kLongLabel.
    auto prf12 = [](bool sha384, Bytes secret, const char *label, Bytes seed) {
        return [=](unsigned char *out, size_t n) {
            return kd::prfTls12(sha384, secret.data(), uint32_t(secret.size()), label, seed.data(),
                                uint32_t(seed.size()), out, uint32_t(n));
        };
    };
    // Uses one n both as the case's outLen and as the size asked of the PRF, so the two can't
    // drift apart. The name stays null until named() fills it in, and a case left without one
    // could not be looked up.
    auto sized = [](size_t n, std::function<bool(unsigned char *, size_t)> f) {
        return Case{nullptr, n, [=](unsigned char *out) { return f(out, n); }};
    };
    auto named = [](const char *name, Case c) {
        c.name = name;
        return c;
    };
    // Plain pointers into the namespace constants; copying them into the closures is enough
    // because those constants outlive the tests.
    const unsigned char *cr = kClientRandom.data(), *sr = kServerRandom.data(), *m = kMaster.data();
    const unsigned char *t = kTranscript.data();
    const uint32_t tn = uint32_t(kTranscript.size());
    // Makes a Finished case. SSL 3.0 (minor 0) yields 36 bytes, an MD5 and a SHA-1 digest, and the
    // TLS versions yield 12. The client flag picks whose Finished is computed. Minors 1 and 2
    // share one PRF, so the "tls10" server answer is checked with minor 2.
    auto finished = [=](const char *name, int32_t minor, uint32_t id, bool client) {
        const size_t len = minor == 0 ? 36 : 12;
        // verifyData reports the length through n, and a right result with a wrong length must
        // fail as well. The suite is looked up when the case runs, and it decides the hash for TLS
        // 1.2.
        return Case{name, len, [=](unsigned char *out) {
                        uint32_t n = 0;
                        return kd::verifyData(minor, suite(id), m, t, tn, client, out, n) && n == len;
                    }};
    };
    // The order of the rows is free, since the answers are found by name. In the calls below the
    // first argument is the minor version and the flag after it chooses SHA-384 over SHA-256.
    return {
        named("tls12 prf sha256 vector", sized(100, prf12(false, v256s, "test label", v256seed))),
        named("tls12 prf sha384 vector", sized(148, prf12(true, v384s, "test label", v384seed))),
        named("tls12 prf sha256 long seed", sized(200, prf12(false, long48, kLongLabel, seed200))),
        named("tls12 prf sha384 long seed", sized(200, prf12(true, long48, kLongLabel, seed200))),
        named("tls1 prf even", sized(100, [=](unsigned char *out, size_t n) {
                  // The TLS 1.0 PRF halves the secret, one half for MD5 and one for SHA-1: 48
                  // bytes give two separate halves of 24.
                  return kd::prfTls1(s48.data(), 48, "test label", seed64.data(), 64, out, uint32_t(n));
              })),
        named("tls1 prf odd", sized(100, [=](unsigned char *out, size_t n) {
                  // With an odd length the halves overlap: 47 bytes give two of 24 that share the
                  // middle byte. Halves of 23, or of 23 and 24, would give another result.
                  return kd::prfTls1(s47.data(), 47, "test label", seed64.data(), 64, out, uint32_t(n));
              })),
        {"ssl3 master", 48, [=](unsigned char *out) { return kd::masterSecret(0, false, pre.data(), 48, cr, sr, out); }},
        {"tls10 master", 48, [=](unsigned char *out) { return kd::masterSecret(1, false, pre.data(), 48, cr, sr, out); }},
        {"tls12 master sha256", 48,
         [=](unsigned char *out) { return kd::masterSecret(3, false, pre.data(), 48, cr, sr, out); }},
        {"tls12 master sha384", 48,
         [=](unsigned char *out) { return kd::masterSecret(3, true, pre.data(), 48, cr, sr, out); }},
        {"ssl3 key block", 256, [=](unsigned char *out) { return kd::keyBlock(0, false, m, cr, sr, out); }},
        {"tls11 key block", 256, [=](unsigned char *out) { return kd::keyBlock(2, false, m, cr, sr, out); }},
        {"tls12 key block sha256", 256, [=](unsigned char *out) { return kd::keyBlock(3, false, m, cr, sr, out); }},
        {"tls12 key block sha384", 256, [=](unsigned char *out) { return kd::keyBlock(3, true, m, cr, sr, out); }},
        finished("ssl3 finished client", 0, 0x002F, true),
        finished("ssl3 finished server", 0, 0x002F, false),
        finished("tls10 finished client", 1, 0x002F, true),
        finished("tls10 finished server", 2, 0x002F, false),
        // The ECDSA SHA-1 suite stores PRF code 0 and still means SHA-256.
        finished("tls12 finished client sha256", 3, 0xC009, true),
        finished("tls12 finished server sha384", 3, 0xC030, false),
        {"tls10 extended master", 48,
         [=](unsigned char *out) { return kd::extendedMasterSecret(1, false, pre.data(), 48, t, tn, out); }},
        {"tls12 extended master sha256", 48,
         [=](unsigned char *out) { return kd::extendedMasterSecret(3, false, pre.data(), 48, t, tn, out); }},
        {"tls12 extended master sha384", 48,
         [=](unsigned char *out) { return kd::extendedMasterSecret(3, true, pre.data(), 48, t, tn, out); }},
    };
}

// Runs each case into a buffer of its own and compares the result with the answer of the same
// name.
TEST(TlsKeyDerivation, KnownAnswers)
{
    const auto all = cases();
    // The lookup below finds a case without an answer; this count finds an answer without a case.
    EXPECT_EQ(all.size(), kAnswers.size()) << "every known answer has its case";
    for (const Case &c : all) {
        SCOPED_TRACE(c.name);
        auto it = kAnswers.find(c.name);
        // Has to stop the test, because the next line reads through the iterator.
        ASSERT_NE(it, kAnswers.end());
        const Bytes want = hex(it->second);
        // Compares the answer's length with the case's before running it, so a cut or overlong
        // table entry is reported as such and not as a wrong derivation.
        ASSERT_EQ(want.size(), c.outLen);
        // One guard byte past the output catches an overrun.
        Bytes out(c.outLen + 1, 0xEE);
        ASSERT_TRUE(c.run(out.data()));
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), want);
        // The guard held 0xEE before the call; any other value means that the derivation wrote
        // more than outLen bytes.
        EXPECT_EQ(out.back(), 0xEE);
    }
}

// Each refused call must also zero the whole output. A caller that missed the failure would
// otherwise go on with whatever the buffer held before, perhaps an older key.
TEST(TlsKeyDerivation, FailuresLeaveNoStaleBytes)
{
    const Bytes secret = pattern(48, 1), seed = pattern(64, 2);
    Bytes out(48, 0xAA);
    // SSL 3.0 has no PRF; an unknown version neither.
    for (int32_t minor : {0, 4, -1}) {
        // Refilled before each call, so the zeros found afterwards come from that call and not
        // from the one before.
        std::fill(out.begin(), out.end(), 0xAA);
        EXPECT_FALSE(kd::prf(minor, false, secret.data(), 48, "x", seed.data(), 64, out.data(), 48)) << minor;
        EXPECT_EQ(out, Bytes(48, 0)) << minor;
    }
    std::fill(out.begin(), out.end(), 0xAA);
    // A null label is refused even though the other arguments are usable.
    EXPECT_FALSE(kd::prfTls12(false, secret.data(), 48, nullptr, seed.data(), 64, out.data(), 48));
    EXPECT_EQ(out, Bytes(48, 0));
    std::fill(out.begin(), out.end(), 0xAA);
    // Here the client random is the missing input.
    EXPECT_FALSE(kd::masterSecret(3, false, secret.data(), 48, nullptr, seed.data(), out.data()));
    EXPECT_EQ(out, Bytes(48, 0));
    // No extended master secret for SSL 3.0, nor without a transcript.
    for (const unsigned char *transcript : {seed.data(), static_cast<const unsigned char *>(nullptr)}) {
        std::fill(out.begin(), out.end(), 0xAA);
        // One fault at a time: the pass with a transcript asks for SSL 3.0, and the pass without
        // one asks for TLS 1.2, so neither refusal can hide behind the other.
        EXPECT_FALSE(kd::extendedMasterSecret(transcript ? 0 : 3, false, secret.data(), 48, transcript, 64,
                                              out.data()));
        EXPECT_EQ(out, Bytes(48, 0));
    }
    // SSL 3.0 expands to at most sixteen blocks.
    Bytes big(257, 0xAA);
    // A block is one MD5 digest, so sixteen of them make 256 bytes, the size of the SSL 3.0 key
    // block above. 257 would need a seventeenth.
    EXPECT_FALSE(kd::ssl3Expand(secret.data(), 48, seed.data(), seed.data(), big.data(), 257));
    // The whole buffer is cleared, the part that sixteen blocks could have filled included.
    EXPECT_EQ(big, Bytes(257, 0));
}

// The key block is cut in a fixed order: client MAC secret, server MAC secret, client key, server
// key, client IV, server IV. Both sides must cut alike, or one side's write keys would not be the
// other's read keys.
TEST(TlsKeyDerivation, KeyBlockSplit)
{
    Bytes block(256);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i);
    // Expected place of one direction's keys: for each part its offset into the key block and its
    // length.
    struct Split {
        uint32_t id;
        bool client;
        uint32_t mac, macLen, key, keyLen, iv, ivLen;
    };
    // For 0x002F two 20-byte MAC secrets come first, so the keys start at 40, the IVs at 40 + 2 *
    // 16 = 72, and the server's IV at 88. 0xC02F has no MAC secret: its keys stand at 0 and 16 and
    // its 4-byte IVs at 32 and 36. A part of length zero still has an offset, as with 0x0004,
    // whose server IV would begin at 64 where the keys end.
    const Split rows[] = {
        {0x002F, true, 0, 20, 40, 16, 72, 16},   {0x002F, false, 20, 20, 56, 16, 88, 16},
        {0xC028, true, 0, 48, 96, 32, 160, 16},  {0xC028, false, 48, 48, 128, 32, 176, 16},
        {0xC02F, true, 0, 0, 0, 16, 32, 4},      {0xC02F, false, 0, 0, 16, 16, 36, 4},
        {0xCCA8, false, 0, 0, 32, 32, 76, 12},   {0x0004, false, 16, 16, 48, 16, 64, 0},
        {0x000A, true, 0, 20, 40, 24, 88, 8},
    };
    for (const Split &r : rows) {
        SCOPED_TRACE(r.id);
        // The result points into the block and holds no copies, so the block must live as long as
        // the keys are used. This is also why plain pointer differences give the offsets.
        const TlsDirectionKeys k = kd::directionKeys(suite(r.id), block.data(), r.client);
        EXPECT_EQ(k.macSecret - block.data(), r.mac);
        EXPECT_EQ(k.macSecretLen, r.macLen);
        EXPECT_EQ(k.key - block.data(), r.key);
        EXPECT_EQ(k.keyLen, r.keyLen);
        EXPECT_EQ(k.iv - block.data(), r.iv);
        EXPECT_EQ(k.ivLen, r.ivLen);
    }
}

} // namespace
