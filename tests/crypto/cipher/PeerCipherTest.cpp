// Every mode and padding the framework offers, with random lengths, against
// Python's cryptography package and openssl enc (legacy provider for DES, RC2,
// RC4 and Blowfish); each ciphertext also decrypts back.
#include <gtest/gtest.h>

#include "tests/crypto/CipherHarness.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"

using namespace cryptotest;

namespace {

// One cipher and key size to compare with Python. cipherId selects the framework's cipher and
// pyName the peer's, so the two must mean the same algorithm. keyBytes sets the length of the
// generated key and also the row's label, so 24 for 3des becomes "3des-192". A null
// cryptographyName skips the question whether Python has the cipher.
struct PeerCipher {
    const char *pyName;
    int cipherId;
    int keyBytes;
    int blockSize;
    const char *cryptographyName;  // asked for first; AES is always there
};

const PeerCipher kCiphers[] = {
    {"aes", 2, 16, 16, nullptr},        {"aes", 2, 24, 16, nullptr},       {"aes", 2, 32, 16, nullptr},
    {"3des", 7, 24, 8, "TripleDES"},    {"3des", 7, 16, 8, "TripleDES"},   {"blowfish", 6, 16, 8, "Blowfish"},
};

// Whether the Python the tests run encrypts with the cipher as crypto_peer.py
// asks its cryptography package for it; a build may have dropped it.
bool cryptographyRowRuns(zdtest::PeerRows &rows, const std::string &row, const char *algorithm, int keyBytes,
                         const char *mode)
{
    // A null algorithm needs no probe, but the row is still counted as run.
    if (!algorithm) {
        rows.ran();
        return true;
    }
    // The probe is a tiny script that builds the cipher with an all-zero key of the right length
    // and opens an encryptor. For three-key TripleDES it evaluates
    // Cipher(algorithms.TripleDES(bytes(24)), modes.CBC(bytes(8))).encryptor(). A missing class or
    // a refused algorithm raises an exception there, before any real case depends on it.
    return rows.runs(row, zdtest::pythonAbility("from cryptography.hazmat.primitives.ciphers import Cipher, "
                                                "algorithms, modes\nCipher(algorithms." +
                                                std::string(algorithm) + "(bytes(" + std::to_string(keyBytes) +
                                                ")), " + mode + ").encryptor()"));
}

// Pairs the peer's mode name with the framework's number. Modes 6 and 7 are absent because they
// also produce a tag and go through addAeadCase.
const struct {
    const char *py;
    int mode;
} kModes[] = {{"cbc", 0}, {"ecb", 1}, {"cfb", 2}, {"ctr", 3}, {"ofb", 5}};

// Joins the JSON by hand without escaping, which works because the values are hex, integers or
// fixed names. Anything holding a quote or backslash would break the line.
std::string encryptCase(const char *alg, const char *mode, int padding, const Bytes &key, const Bytes &iv,
                        const Bytes &data)
{
    return std::string("{\"kind\":\"encrypt\",\"alg\":\"") + alg + "\",\"mode\":\"" + mode +
           "\",\"padding\":" + std::to_string(padding) + ",\"key\":\"" + toHex(key) + "\",\"iv\":\"" + toHex(iv) +
           "\",\"data\":\"" + toHex(data) + "\"}";
}

// Encrypts with an AEAD mode; our ciphertext with its tag appended goes beside the peer's case.
void addAeadCase(const char *kind, const CipherCase &c, const Bytes &plain, std::vector<Bytes> &ours,
                 std::vector<std::string> &cases)
{
    // ASSERT only leaves this function, before either vector has grown, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE to stop as well.
    auto enc = runCipher(c, plain, true);
    ASSERT_TRUE(enc.ok) << kind << enc.lastError;
    Bytes ct = enc.data;
    // The peer's answer is compared as one string, ciphertext then tag. A 17-byte text with a
    // 16-byte tag therefore makes 33 bytes.
    ct.insert(ct.end(), enc.tag.begin(), enc.tag.end());
    ours.push_back(ct);
    cases.push_back(std::string("{\"kind\":\"") + kind + "\",\"key\":\"" + toHex(c.key) + "\",\"iv\":\"" +
                    toHex(c.iv) + "\",\"aad\":\"" + toHex(c.aad) + "\",\"data\":\"" + toHex(plain) + "\"}");
}

} // namespace

// Builds all cases first, checking that each one decrypts back, and asks Python for the whole
// batch at the end. cases, ours and labels are parallel: entry i of each describes the same
// encryption.
TEST(PeerCiphers, BlockCiphersEveryModeAndPadding)
{
    std::vector<std::string> cases;
    std::vector<Bytes> ours;
    std::vector<std::string> labels;
    // Raised before each draw, so key, iv and text differ from each other while every run repeats
    // the same data.
    uint32_t seed = 1;
    zdtest::PeerRows rows;
    for (auto &c : kCiphers) {
        const std::string row = std::string(c.pyName) + "-" + std::to_string(c.keyBytes * 8);
        if (!cryptographyRowRuns(rows, row, c.cryptographyName, c.keyBytes, "modes.CBC(bytes(8))"))
            continue;
        for (auto &m : kModes)
            for (int padding : {0, 3, 4}) {
                // CBC and ECB run with all three paddings and the other modes with 0 alone, which
                // makes nine combinations for each cipher.
                if (m.mode != 0 && m.mode != 1 && padding != 0)
                    continue; // stream-like modes take no padding
                // The lengths cover empty input, a single byte, exactly one block, one byte more,
                // and a varying length. That last one is a byte times 7 plus 1, so it lies between
                // 1 and 1786, and it uses the current seed without advancing it.
                for (size_t len : {size_t(0), size_t(1), size_t(c.blockSize), size_t(c.blockSize + 1),
                                   size_t(pseudoRandom(1, seed)[0]) * 7 + 1}) {
                    CipherCase cc;
                    cc.cipherId = c.cipherId;
                    cc.mode = m.mode;
                    cc.padding = padding;
                    cc.key = pseudoRandom(size_t(c.keyBytes), ++seed);
                    cc.iv = pseudoRandom(size_t(c.blockSize), ++seed);
                    Bytes plain = pseudoRandom(len, ++seed);
                    // Setting the low bit turns a zero byte into 01 and a space, 20, into 21, so
                    // fill can't be mistaken for text at the end.
                    if (padding == 3 || padding == 4)
                        for (auto &b : plain)
                            b |= 1; // no trailing zeros or spaces to confuse the comparison
                    auto enc = runCipher(cc, plain, true);
                    ASSERT_TRUE(enc.ok) << enc.lastError;
                    auto dec = runCipher(cc, enc.data, false);
                    ASSERT_TRUE(dec.ok) << dec.lastError;
                    // Only the first plain.size() bytes are compared, as fill may remain after the
                    // text with paddings that record no length. A result shorter than the text is
                    // compared whole, which fails cleanly instead of reading past its end.
                    EXPECT_EQ(toHex(dec.data.size() >= plain.size() ? Bytes(dec.data.begin(), dec.data.begin() + long(plain.size())) : dec.data),
                              toHex(plain));
                    if (len == 0)
                        continue; // the framework encrypts nothing at all for empty input
                    // These three additions must stay together, after the check for empty input,
                    // or the indexes of the vectors drift apart.
                    cases.push_back(encryptCase(c.pyName, m.py, padding, cc.key, cc.iv, plain));
                    ours.push_back(enc.data);
                    labels.push_back(row + "-" + m.py + " pad " + std::to_string(padding) + " len " +
                                     std::to_string(len));
                }
            }
    }
    auto peer = runPythonPeer(cases);
    // Has to be fatal, because the loop below indexes peer by the positions in ours.
    ASSERT_EQ(peer.size(), ours.size()) << "python peer did not run";
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(toHex(ours[i]), peer[i]) << labels[i];
}

// Random fill makes the ciphertext unpredictable, so it can't be compared with a peer's. Python
// decrypts it instead and returns the block contents with the padding still on, and the test
// checks the layout.
TEST(PeerCiphers, RandomPaddingSchemesDecryptToTheirStructure)
{
    for (int scheme : {1, 2})
        for (size_t len : {0u, 5u, 16u, 31u}) {
            // Cipher and mode are left at their defaults, which must be AES in CBC mode because
            // that is what the peer is told to decrypt with.
            CipherCase cc;
            cc.padding = scheme;
            cc.key = pseudoRandom(16, 1);
            cc.iv = pseudoRandom(16, 2);
            Bytes plain = pseudoRandom(len, 3);
            auto enc = runCipher(cc, plain, true);
            ASSERT_TRUE(enc.ok);
            if (len == 0) {
                EXPECT_TRUE(enc.data.empty());
                continue;
            }
            std::string raw = runPythonPeer({"{\"kind\":\"decrypt\",\"alg\":\"aes\",\"mode\":\"cbc\",\"key\":\"" +
                                             toHex(cc.key) + "\",\"iv\":\"" + toHex(cc.iv) + "\",\"data\":\"" +
                                             toHex(enc.data) + "\"}"})
                                  .at(0);
            Bytes padded = fromHex(raw);
            ASSERT_EQ(toHex(Bytes(padded.begin(), padded.begin() + long(len))), toHex(plain));
            if (scheme == 1) {
                // Scheme 1 adds at least one byte, so a full block gains another: 5 bytes become
                // 16, while 16 and 31 both become 32.
                EXPECT_EQ(padded.size(), (len / 16 + 1) * 16);
                // The last byte holds the number of bytes added: 11 for a length of 5, 16 for 16
                // and 1 for 31.
                EXPECT_EQ(size_t(padded.back()), padded.size() - len);
                EXPECT_EQ(toHex(runCipher(cc, enc.data, false).data), toHex(plain));
            } else {
                // Scheme 2 fills only a partial block: 5 bytes become 16, 16 stay 16 and 31 become
                // 32.
                EXPECT_EQ(padded.size(), (len + 15) / 16 * 16);
            }
        }
}

TEST(PeerCiphers, StreamAndAeadCiphers)
{
    std::vector<std::string> cases;
    std::vector<Bytes> ours;
    uint32_t seed = 500;
    zdtest::PeerRows rows;
    // RC4 has no mode, hence Python's None. The answer is fetched once and used for every length
    // below.
    const bool arc4 = cryptographyRowRuns(rows, "arc4", "ARC4", 16, "None");
    rows.ran(); // AES-GCM, ChaCha20 and ChaCha20-Poly1305 are always there
    // The lengths sit on and around AES's 16-byte block and ChaCha20's 64-byte block, followed by
    // two longer texts that end in a partial block.
    for (size_t len : {1u, 15u, 16u, 17u, 64u, 65u, 1000u, 4099u}) {
        // The remainder by 37 keeps the associated data short and its length apart from most text
        // lengths: 64 gives 27 and 1000 gives 1.
        Bytes plain = pseudoRandom(len, ++seed), aad = pseudoRandom(len % 37, ++seed);
        for (size_t keyBytes : {16u, 32u}) {
            CipherCase gcm;
            gcm.mode = 6;
            gcm.key = pseudoRandom(keyBytes, ++seed);
            gcm.iv = pseudoRandom(12, ++seed);
            gcm.aad = aad;
            ASSERT_NO_FATAL_FAILURE(addAeadCase("gcm", gcm, plain, ours, cases));
        }
        CipherCase cp;
        cp.cipherId = 12;
        cp.mode = 7;
        cp.key = pseudoRandom(32, ++seed);
        cp.iv = pseudoRandom(12, ++seed);
        cp.aad = aad;
        ASSERT_NO_FATAL_FAILURE(addAeadCase("chachapoly", cp, plain, ours, cases));

        CipherCase ch;
        ch.cipherId = 12;
        ch.mode = 0;
        ch.key = pseudoRandom(32, ++seed);
        ch.iv = pseudoRandom(12, ++seed);
        // Must match the "counter":7 in the case text below. A start other than zero also shows
        // that the value is really used.
        ch.initialCount = 7;
        ours.push_back(runCipher(ch, plain, true).data);
        cases.push_back("{\"kind\":\"chacha20\",\"counter\":7,\"key\":\"" + toHex(ch.key) + "\",\"iv\":\"" +
                        toHex(ch.iv) + "\",\"data\":\"" + toHex(plain) + "\"}");

        CipherCase rc4;
        rc4.cipherId = 9;
        // The key is drawn even when RC4 is skipped, so the seeds, and with them the data of later
        // lengths, don't depend on the Python installed.
        rc4.key = pseudoRandom(16, ++seed);
        if (arc4) {
            ours.push_back(runCipher(rc4, plain, true).data);
            cases.push_back(encryptCase("arc4", "", 0, rc4.key, {}, plain));
        }
    }
    auto peer = runPythonPeer(cases);
    ASSERT_EQ(peer.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(toHex(ours[i]), peer[i]) << cases[i].substr(0, 50);
}

// DES, RC2, RC4 and Blowfish through openssl enc with the legacy provider;
// two-key and three-key DES come with the default one. Each row first asks
// openssl whether it provides the cipher with the providers its command loads.
TEST(PeerCiphers, OpensslLegacyCiphers)
{
    using zdtest::OpensslProviders;
    // name serves both as openssl's command option and as the row's label. providers goes to the
    // probe as well as to the command, so both ask under the same conditions.
    struct {
        const char *name;
        int cipherId, keyBytes, mode;
        OpensslProviders providers;
    } kLegacy[] = {{"des-cbc", 7, 8, 0, OpensslProviders::Legacy},
                   {"des-ecb", 7, 8, 1, OpensslProviders::Legacy},
                   {"des-ede3-cbc", 7, 24, 0, OpensslProviders::Configured},
                   {"des-ede-cbc", 7, 16, 0, OpensslProviders::Configured},
                   {"rc2-cbc", 8, 16, 0, OpensslProviders::Legacy},
                   {"rc2-40-cbc", 8, 5, 0, OpensslProviders::Legacy},
                   {"bf-cbc", 6, 16, 0, OpensslProviders::Legacy},
                   {"bf-ofb", 6, 16, 5, OpensslProviders::Legacy},
                   {"rc4", 9, 16, 0, OpensslProviders::Legacy},
                   {"des-ede3-cfb", 7, 24, 2, OpensslProviders::Configured}};
    zdtest::PeerRows rows;
    uint32_t seed = 900;
    for (auto &c : kLegacy) {
        if (!rows.runs(c.name, zdtest::opensslAlgorithm("-cipher-algorithms", c.name, c.providers))) {
            // A row that runs draws key, iv and text for three lengths, nine seeds in all.
            // Skipping the same nine keeps later rows' data unchanged: the second row starts at
            // 910 either way. Adding a length or a draw means changing this number.
            seed += 9;
            continue;
        }
        // Eight bytes is exactly one block of these block ciphers, so in CBC and ECB the default
        // padding of openssl enc adds a whole block and yields 16 bytes.
        for (size_t len : {1u, 8u, 100u}) {
            CipherCase cc;
            cc.cipherId = c.cipherId;
            cc.mode = c.mode;
            cc.key = pseudoRandom(size_t(c.keyBytes), ++seed);
            cc.iv = pseudoRandom(8, ++seed);
            // Ties RC2's effective strength to the key length, as openssl does: 40 bits for
            // rc2-40-cbc and 128 for rc2-cbc.
            cc.rc2EffectiveBits = c.keyBytes * 8;
            Bytes plain = pseudoRandom(len, ++seed);
            auto enc = runCipher(cc, plain, true);
            ASSERT_TRUE(enc.ok) << c.name << enc.lastError;
            // Key and iv are passed raw in hex, so openssl derives nothing from a password and
            // writes no salt header. RC4 takes no iv, so the option is left out. In od, -An drops
            // the offsets and -v stops repeated lines from being shortened to an asterisk, which
            // would lose bytes.
            std::string cmd = "openssl enc" + zdtest::opensslProviderArgs(c.providers) + " -" + c.name + " -K " + toHex(cc.key) +
                              (c.cipherId == 9 ? "" : " -iv " + toHex(cc.iv)) + " | od -An -v -tx1";
            std::string out = runPeer(cmd, plain);
            std::string hex;
            // Drops the spaces and line breaks that od puts between bytes. The cast is needed
            // because isxdigit is undefined for negative char values.
            for (char ch : out)
                if (std::isxdigit((unsigned char)ch))
                    hex += ch;
            EXPECT_EQ(toHex(enc.data), hex) << c.name << " len " << len;
            EXPECT_EQ(toHex(runCipher(cc, enc.data, false).data), toHex(plain)) << c.name;
        }
    }
}
