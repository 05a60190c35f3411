// Digests, ciphers and PBKDF2 beside OpenSSL's libcrypto, in the same run:
// each pair hashes or encrypts the same bytes, so their times compare as they
// stand. Digests run over 16 MiB, ciphers over 1 MiB messages (a fresh
// context per message, as the one-shot callers use them). Before timing, each
// side's digest, ciphertext (with its tag) or derived key is checked against
// the other side's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <openssl/evp.h>

#include "bench/BenchCheck.h"
#include "bench/PairedTiming.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/CpuFeatures.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/Md5.h"
#include "crypto/kdf/Pkcs5.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha2.h"

namespace {

// Digest lengths are cast to uint32_t for doHashRaw, so this size has to stay below 4 GiB; it is
// 16,777,216 bytes.
const size_t kDigestBytes = 16u << 20;
const size_t kCipherBytes = 1u << 20;
const size_t kPairedDigestBytes = 1u << 20;

// One shared buffer that only grows. Growing refills it from the same seed, so the first 1 MiB
// holds the same bytes whether or not 16 MiB was asked for earlier. The vector can be longer than
// n, and growth can move its storage, so don't keep a data() pointer across a call that asks for
// more.
const std::vector<unsigned char> &input(size_t n)
{
    static std::vector<unsigned char> data;
    if (data.size() < n) {
        data.resize(n);
        // The xorshift steps below need a nonzero start, since a zero state would produce zeros
        // forever. The fixed seed makes every run use the same input.
        uint32_t x = 2463534242u;
        for (auto &b : data) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = (unsigned char)x;
        }
    }
    return data;
}

// --- Digests ---

using Bytes = std::vector<unsigned char>;

// Any id without a case falls through to MD5, which is how kHashMd5 gets its digest. A new hash
// needs its own case here, or it will be compared with MD5 and fail digestsAgree.
const EVP_MD *peerDigestOf(int hashId)
{
    switch (hashId) {
    case kHashSha1: return EVP_sha1();
    case kHashSha256: return EVP_sha256();
    case kHashSha512: return EVP_sha512();
    default: return EVP_md5();
    }
}

Bytes ourDigestOf(const Bytes &data, int hashId)
{
    // 64 bytes hold the longest digest here, SHA-512. The buffer is then cut to the real length,
    // for example 32 for SHA-256, so that the vectors can be compared whole.
    Bytes out(64);
    _zdHash::doHashRaw(data.data(), uint32_t(data.size()), hashId, out.data());
    out.resize(size_t(EVP_MD_get_size(peerDigestOf(hashId))));
    return out;
}

Bytes peerDigestOf(const Bytes &data, int hashId)
{
    Bytes out(64);
    unsigned int n = 0;
    const bool ok = EVP_Digest(data.data(), data.size(), out.data(), &n, peerDigestOf(hashId), nullptr) == 1;
    // An empty result marks a failed EVP_Digest; digestsAgree rejects it before comparing.
    out.resize(ok ? n : 0);
    return out;
}

// Each digest benchmark calls this first and returns if it fails, so no time is reported for a
// digest that disagrees.
bool digestsAgree(benchmark::State &state, const Bytes &data, int hashId)
{
    const Bytes peer = peerDigestOf(data, hashId);
    return benchcheck::check(state, !peer.empty() && ourDigestOf(data, hashId) == peer,
                             "digest differs from OpenSSL's");
}

void ourDigest(benchmark::State &state, int hashId)
{
    const auto &data = input(kDigestBytes);
    if (!digestsAgree(state, data, hashId))
        return;
    unsigned char out[64];
    for (auto _ : state) {
        _zdHash::doHashRaw(data.data(), uint32_t(kDigestBytes), hashId, out);
        // Keeps the compiler from dropping a hash whose result is never read.
        benchmark::DoNotOptimize(out);
    }
    // Iterations times 16 MiB, from which the library derives bytes per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestBytes));
}

void opensslDigest(benchmark::State &state, int hashId)
{
    const auto &data = input(kDigestBytes);
    if (!digestsAgree(state, data, hashId))
        return;
    // Looked up once outside the loop, so the timing covers only the hashing.
    const EVP_MD *md = peerDigestOf(hashId);
    unsigned char out[64];
    unsigned int n = 0;
    for (auto _ : state) {
        if (!benchcheck::check(state, EVP_Digest(data.data(), kDigestBytes, out, &n, md, nullptr) == 1,
                               "EVP_Digest failed"))
            break;
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestBytes));
}

void Ours_SHA1(benchmark::State &s) { ourDigest(s, kHashSha1); }
void OpenSSL_SHA1(benchmark::State &s) { opensslDigest(s, kHashSha1); }
void Ours_SHA256(benchmark::State &s) { ourDigest(s, kHashSha256); }
void OpenSSL_SHA256(benchmark::State &s) { opensslDigest(s, kHashSha256); }
void Ours_SHA512(benchmark::State &s) { ourDigest(s, kHashSha512); }
void OpenSSL_SHA512(benchmark::State &s) { opensslDigest(s, kHashSha512); }
void Ours_MD5(benchmark::State &s) { ourDigest(s, kHashMd5); }
void OpenSSL_MD5(benchmark::State &s) { opensslDigest(s, kHashMd5); }

BENCHMARK(Ours_SHA1);
BENCHMARK(OpenSSL_SHA1);
// Both digests of the same 1 MiB in each iteration: the "ratio" counter
// is ours over OpenSSL's, unmoved by the clock drifting between benchmarks.
void pairedDigest(benchmark::State &state, int hashId)
{
    const auto &data = input(kPairedDigestBytes);
    if (!digestsAgree(state, data, hashId))
        return;
    const EVP_MD *md = peerDigestOf(hashId);
    unsigned char ours[64], peer[64];
    unsigned int n = 0;
    // Gathers the result of every timed EVP_Digest and is reported once after the loop, which
    // keeps the reporting out of the measured calls.
    bool ok = true;
    benchcheck::timePaired(
        state, [&] { _zdHash::doHashRaw(data.data(), uint32_t(data.size()), hashId, ours); benchmark::DoNotOptimize(ours); },
        [&] {
            // The digest call comes before "&& ok", so it still runs after an earlier failure and
            // the two sides keep doing equal work.
            ok = EVP_Digest(data.data(), data.size(), peer, &n, md, nullptr) == 1 && ok;
            benchmark::DoNotOptimize(peer);
        });
    benchcheck::check(state, ok, "a timed EVP_Digest failed");
    // The factor 2 counts both sides' bytes, so the reported throughput is for the pair together
    // and not for either library.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * data.size()));
}

void Paired_SHA1(benchmark::State &s) { pairedDigest(s, kHashSha1); }
void Paired_SHA256(benchmark::State &s) { pairedDigest(s, kHashSha256); }
void Paired_SHA512(benchmark::State &s) { pairedDigest(s, kHashSha512); }

BENCHMARK(Ours_SHA256);
BENCHMARK(OpenSSL_SHA256);
BENCHMARK(Ours_SHA512);
BENCHMARK(OpenSSL_SHA512);
BENCHMARK(Paired_SHA1);
BENCHMARK(Paired_SHA256);
BENCHMARK(Paired_SHA512);
BENCHMARK(Ours_MD5);
BENCHMARK(OpenSSL_MD5);

// --- Ciphers ---

struct CipherCase {
    // One case describes our side only; the matching EVP_CIPHER is passed beside it. Key and IV
    // sizes are in bytes: 16 for the AES block-sized IV of CBC and CTR, 12 for the GCM and
    // ChaCha20-Poly1305 nonce.
    int cipherId;
    int mode;
    int keyBytes;
    int ivBytes;
};

// Owns a cipher object with its settings, input and output, so that encrypt() can be called
// repeatedly without the setup being timed. The tag flag follows from the mode, unlike PeerCipher,
// which is told by its caller.
struct OurCipher {
    explicit OurCipher(CipherCase c) : crypt(_zdCrypt::createNewCrypt(c.cipherId)), aeadTag(c.mode == kModeGcm || c.mode == kModeChaChaPoly)
    {
        const auto &data = input(kCipherBytes);
        settings.m_cipherMode = c.mode;
        // The length is given in bits, so a 16-byte key becomes 128.
        settings.setKeyLength(c.keyBytes * 8, c.cipherId);
        // Key and IV are slices of the shared input at offsets 100 and 200, and PeerCipher uses
        // the same offsets; they have to change together. The longest key, 32 bytes, ends at 132,
        // well before the IV.
        settings.m_secretKey.append(data.data() + 100, uint32_t(c.keyBytes));
        settings.setIv(data.data() + 200, uint32_t(c.ivBytes));
        in.append(data.data(), uint32_t(kCipherBytes));
        out.ensureBuffer(uint32_t(kCipherBytes + 64));
    }
    ~OurCipher() { ZandrelObject::deleteObject(crypt); }
    bool encrypt()
    {
        // Empties the previous message's output first, so that sealed() sees one ciphertext only.
        // A cipher object that could not be created makes encrypt() return false.
        out.clearData();
        return crypt && crypt->encryptAll(settings, in, out, log);
    }
    // The ciphertext with the tag after it, as OpenSSL's side is compared.
    Bytes sealed() const
    {
        // Meaningful only after a successful encrypt(). For the AEAD modes the tag is taken from
        // the settings, where encryptAll leaves it apart from the ciphertext.
        Bytes b(out.getData(), out.getData() + out.getSize());
        if (aeadTag)
            b.insert(b.end(), settings.m_authTag.getData(), settings.m_authTag.getData() + settings.m_authTag.getSize());
        return b;
    }
    _zdCrypt *crypt;
    bool aeadTag;
    _zdSymSettings settings;
    DataBuffer in, out;
    LogNull log;
};

struct PeerCipher {
    // The 64 spare bytes leave room for CBC padding, which adds at most one 16-byte block.
    PeerCipher(const EVP_CIPHER *c, bool aead) : cipher(c), aead(aead), ctx(EVP_CIPHER_CTX_new()), out(kCipherBytes + 64)
    {
    }
    ~PeerCipher() { EVP_CIPHER_CTX_free(ctx); }
    bool encrypt()
    {
        const auto &data = input(kCipherBytes);
        int n = 0, m = 0;
        // Initialising with key and IV on each call restarts the cipher, so every message is
        // encrypted from the same state. Final writes after the n bytes from Update: in CBC the
        // 1,048,576 input bytes fill whole blocks, so padding adds a full block and size becomes
        // 1,048,592. In the AEAD modes Final adds nothing.
        bool ok = ctx && EVP_EncryptInit_ex(ctx, cipher, nullptr, data.data() + 100, data.data() + 200) == 1 &&
                  EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(kCipherBytes)) == 1 &&
                  EVP_EncryptFinal_ex(ctx, out.data() + n, &m) == 1;
        // OpenSSL has the tag ready only after EVP_EncryptFinal_ex, so this can't move up. Asking
        // for a tag from a cipher that has none fails, which is why aead has to be right.
        if (aead)
            ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag) == 1;
        size = size_t(n + m);
        return ok;
    }
    Bytes sealed() const
    {
        Bytes b(out.begin(), out.begin() + long(size));
        if (aead)
            b.insert(b.end(), tag, tag + 16);
        return b;
    }
    const EVP_CIPHER *cipher;
    bool aead;
    EVP_CIPHER_CTX *ctx;
    Bytes out;
    unsigned char tag[16] = {};
    size_t size = 0;
};

// Compares one message from each side, using objects of its own, so the ones timed afterwards are
// newly made. The two encrypt() calls come before the comparison, since sealed() reads what they
// left.
bool ciphersAgree(benchmark::State &state, CipherCase c, const EVP_CIPHER *cipher, bool aead)
{
    OurCipher ours(c);
    PeerCipher peer(cipher, aead);
    return benchcheck::check(state, ours.encrypt() && peer.encrypt() && ours.sealed() == peer.sealed(),
                             "ciphertext differs from OpenSSL's");
}

void ourCipher(benchmark::State &state, CipherCase c, const EVP_CIPHER *peerCipher, bool aead)
{
    if (!ciphersAgree(state, c, peerCipher, aead))
        return;
    OurCipher ours(c);
    for (auto _ : state) {
        // Stops at the first failed message, so a broken cipher can't run on and report a speed.
        if (!benchcheck::check(state, ours.encrypt(), "encryptAll failed"))
            break;
        benchmark::DoNotOptimize(ours.out.getData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
}

void opensslCipher(benchmark::State &state, CipherCase c, const EVP_CIPHER *cipher, bool aead)
{
    if (!ciphersAgree(state, c, cipher, aead))
        return;
    // The context is created here and reused by every iteration; only the key and IV setup is
    // repeated inside encrypt().
    PeerCipher peer(cipher, aead);
    for (auto _ : state) {
        if (!benchcheck::check(state, peer.encrypt(), "OpenSSL's encryption failed"))
            break;
        benchmark::DoNotOptimize(peer.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
}

// In each wrapper the case, the EVP_CIPHER and the last flag have to name the same algorithm. A
// mismatch is caught by ciphersAgree: a wrong flag, for instance, leaves one side with a 16-byte
// tag that the other lacks.
void Ours_AES128_CBC(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeCbc, 16, 16}, EVP_aes_128_cbc(), false); }
void OpenSSL_AES128_CBC(benchmark::State &s) { opensslCipher(s, {kCipherAes, kModeCbc, 16, 16}, EVP_aes_128_cbc(), false); }
void Ours_AES256_CBC(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeCbc, 32, 16}, EVP_aes_256_cbc(), false); }
void OpenSSL_AES256_CBC(benchmark::State &s) { opensslCipher(s, {kCipherAes, kModeCbc, 32, 16}, EVP_aes_256_cbc(), false); }
void Ours_AES128_CTR(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeCtr, 16, 16}, EVP_aes_128_ctr(), false); }
void OpenSSL_AES128_CTR(benchmark::State &s) { opensslCipher(s, {kCipherAes, kModeCtr, 16, 16}, EVP_aes_128_ctr(), false); }
void Ours_AES256_CTR(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeCtr, 32, 16}, EVP_aes_256_ctr(), false); }
void OpenSSL_AES256_CTR(benchmark::State &s) { opensslCipher(s, {kCipherAes, kModeCtr, 32, 16}, EVP_aes_256_ctr(), false); }
// 12 bytes is also OpenSSL's default GCM nonce length, and PeerCipher never sets another.
void Ours_AES128_GCM(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeGcm, 16, 12}, EVP_aes_128_gcm(), true); }
void OpenSSL_AES128_GCM(benchmark::State &s) { opensslCipher(s, {kCipherAes, kModeGcm, 16, 12}, EVP_aes_128_gcm(), true); }
void Ours_AES256_GCM(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeGcm, 32, 12}, EVP_aes_256_gcm(), true); }
void OpenSSL_AES256_GCM(benchmark::State &s) { opensslCipher(s, {kCipherAes, kModeGcm, 32, 12}, EVP_aes_256_gcm(), true); }
void Ours_ChaCha20Poly1305(benchmark::State &s) { ourCipher(s, {kCipherChaCha, kModeChaChaPoly, 32, 12}, EVP_chacha20_poly1305(), true); }
void OpenSSL_ChaCha20Poly1305(benchmark::State &s) { opensslCipher(s, {kCipherChaCha, kModeChaChaPoly, 32, 12}, EVP_chacha20_poly1305(), true); }

// Both sides in turns on the same 1 MiB (bench/PairedTiming.h); "ratio" is ours over OpenSSL's.
void pairedCipher(benchmark::State &state, CipherCase c, const EVP_CIPHER *cipher)
{
    // The fixed true means this is for AEAD ciphers only; a CBC or CTR case would fail here when
    // the peer is asked for its tag.
    if (!ciphersAgree(state, c, cipher, true))
        return;
    OurCipher ours(c);
    PeerCipher peer(cipher, true);
    bool ok = true;
    benchcheck::timePaired(
        state, [&] { ok = ours.encrypt() && ok; }, [&] { ok = peer.encrypt() && ok; });
    benchcheck::check(state, ok, "a timed encryption failed");
    // Both sides' 1 MiB messages are counted, so the throughput is the pair's combined figure.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kCipherBytes));
}

void Paired_AES128_GCM(benchmark::State &s) { pairedCipher(s, {kCipherAes, kModeGcm, 16, 12}, EVP_aes_128_gcm()); }
void Paired_AES256_GCM(benchmark::State &s) { pairedCipher(s, {kCipherAes, kModeGcm, 32, 12}, EVP_aes_256_gcm()); }
void Paired_ChaCha20Poly1305(benchmark::State &s)
{
    pairedCipher(s, {kCipherChaCha, kModeChaChaPoly, 32, 12}, EVP_chacha20_poly1305());
}

BENCHMARK(Ours_AES128_CBC);
BENCHMARK(OpenSSL_AES128_CBC);
BENCHMARK(Ours_AES256_CBC);
BENCHMARK(OpenSSL_AES256_CBC);
BENCHMARK(Ours_AES128_CTR);
BENCHMARK(OpenSSL_AES128_CTR);
BENCHMARK(Ours_AES256_CTR);
BENCHMARK(OpenSSL_AES256_CTR);
BENCHMARK(Ours_AES128_GCM);
BENCHMARK(OpenSSL_AES128_GCM);
BENCHMARK(Ours_AES256_GCM);
BENCHMARK(OpenSSL_AES256_GCM);
BENCHMARK(Paired_AES128_GCM);
BENCHMARK(Paired_AES256_GCM);
BENCHMARK(Ours_ChaCha20Poly1305);
BENCHMARK(OpenSSL_ChaCha20Poly1305);
BENCHMARK(Paired_ChaCha20Poly1305);

// --- PBKDF2-HMAC-SHA256, 100,000 iterations, 32 bytes ---

const int kIterations = 100000;

// Password, salt, iteration count and output length are repeated in peerPbkdf2 and have to stay
// equal there. The literal lengths, 28 and 16, leave out the terminating zero. A failed derivation
// returns an empty vector.
Bytes ourPbkdf2()
{
    DataBuffer password, salt, out;
    password.append("correct horse battery staple", 28);
    salt.append("0123456789abcdef", 16);
    LogNull log;
    if (!Pkcs5::Pbkdf2(password, "sha256", salt, kIterations, 32, out, log))
        return Bytes();
    return Bytes(out.getData(), out.getData() + out.getSize());
}

Bytes peerPbkdf2()
{
    Bytes out(32);
    if (PKCS5_PBKDF2_HMAC("correct horse battery staple", 28, (const unsigned char *)"0123456789abcdef", 16, kIterations,
                          EVP_sha256(), 32, out.data()) != 1)
        return Bytes();
    return out;
}

// The size test keeps two failures from passing as agreement, since both sides return an empty
// vector on error.
bool keysAgree()
{
    const Bytes ours = ourPbkdf2();
    return ours.size() == 32 && ours == peerPbkdf2();
}

// Each iteration times a whole derivation, including building the small password and salt buffers.
// The result isn't checked again inside the loop.
void Ours_PBKDF2_SHA256(benchmark::State &state)
{
    if (!benchcheck::check(state, keysAgree(), "derived key differs from OpenSSL's"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(ourPbkdf2());
}

void OpenSSL_PBKDF2_SHA256(benchmark::State &state)
{
    if (!benchcheck::check(state, keysAgree(), "derived key differs from ours"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(peerPbkdf2());
}

BENCHMARK(Ours_PBKDF2_SHA256)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSSL_PBKDF2_SHA256)->Unit(benchmark::kMillisecond);

} // namespace

// ZD_BENCH_NO_SHA_EXT=1 runs our kernels as on a processor without the SHA
// extensions; tools/bench.sh sets OpenSSL's capability mask to match.
int main(int argc, char **argv)
{
    // The mask has to be set before runAll, so that the agreement checks and the timed loops use
    // the same kernels. Only the SHA extension bit is cleared; every other feature bit stays set.
    // Just the first character is looked at, so an unset variable or "0" changes nothing.
    if (const char *v = std::getenv("ZD_BENCH_NO_SHA_EXT"); v && *v == '1')
        zandrel::crypto::setCpuFeatureMask(~uint32_t(zandrel::crypto::kCpuShaNi));
    return benchcheck::runAll(argc, argv);
}
