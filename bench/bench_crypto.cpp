// Digests, ciphers and PBKDF2 beside OpenSSL's libcrypto, in the same run:
// each pair hashes or encrypts the same bytes, so their times compare as they
// stand. Digests run over 16 MiB, ciphers over 1 MiB messages (a fresh
// context per message, as the one-shot callers use them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <openssl/evp.h>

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

const size_t kDigestBytes = 16u << 20;
const size_t kCipherBytes = 1u << 20;

const std::vector<unsigned char> &input(size_t n)
{
    static std::vector<unsigned char> data;
    if (data.size() < n) {
        data.resize(n);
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

void ourDigest(benchmark::State &state, int hashId)
{
    const auto &data = input(kDigestBytes);
    unsigned char out[64];
    for (auto _ : state) {
        _zdHash::doHashRaw(data.data(), uint32_t(kDigestBytes), hashId, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestBytes));
}

void opensslDigest(benchmark::State &state, const EVP_MD *md)
{
    const auto &data = input(kDigestBytes);
    unsigned char out[64];
    unsigned int n = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), kDigestBytes, out, &n, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestBytes));
}

void Ours_SHA1(benchmark::State &s) { ourDigest(s, kHashSha1); }
void OpenSSL_SHA1(benchmark::State &s) { opensslDigest(s, EVP_sha1()); }
void Ours_SHA256(benchmark::State &s) { ourDigest(s, kHashSha256); }
void OpenSSL_SHA256(benchmark::State &s) { opensslDigest(s, EVP_sha256()); }
void Ours_SHA512(benchmark::State &s) { ourDigest(s, kHashSha512); }
void OpenSSL_SHA512(benchmark::State &s) { opensslDigest(s, EVP_sha512()); }
void Ours_MD5(benchmark::State &s) { ourDigest(s, kHashMd5); }
void OpenSSL_MD5(benchmark::State &s) { opensslDigest(s, EVP_md5()); }

BENCHMARK(Ours_SHA1);
BENCHMARK(OpenSSL_SHA1);
BENCHMARK(Ours_SHA256);
BENCHMARK(OpenSSL_SHA256);
BENCHMARK(Ours_SHA512);
BENCHMARK(OpenSSL_SHA512);
BENCHMARK(Ours_MD5);
BENCHMARK(OpenSSL_MD5);

// --- Ciphers ---

struct CipherCase {
    int cipherId;
    int mode;
    int keyBytes;
    int ivBytes;
};

void ourCipher(benchmark::State &state, CipherCase c)
{
    const auto &data = input(kCipherBytes);
    _zdCrypt *crypt = _zdCrypt::createNewCrypt(c.cipherId);
    _zdSymSettings settings;
    settings.m_cipherMode = c.mode;
    settings.setKeyLength(c.keyBytes * 8, c.cipherId);
    settings.m_secretKey.append(data.data() + 100, uint32_t(c.keyBytes));
    settings.setIv(data.data() + 200, uint32_t(c.ivBytes));
    DataBuffer in, out;
    in.append(data.data(), uint32_t(kCipherBytes));
    out.ensureBuffer(uint32_t(kCipherBytes + 64));
    LogNull log;
    for (auto _ : state) {
        out.clearData();
        if (!crypt->encryptAll(settings, in, out, log))
            state.SkipWithError("encryptAll failed");
        benchmark::DoNotOptimize(out.getData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
    ZandrelObject::deleteObject(crypt);
}

void opensslCipher(benchmark::State &state, const EVP_CIPHER *cipher, bool aead)
{
    const auto &data = input(kCipherBytes);
    std::vector<unsigned char> out(kCipherBytes + 64);
    unsigned char tag[16];
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = 0, m = 0;
        EVP_EncryptInit_ex(ctx, cipher, nullptr, data.data() + 100, data.data() + 200);
        EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(kCipherBytes));
        EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
        if (aead)
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
    EVP_CIPHER_CTX_free(ctx);
}

void Ours_AES128_CBC(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeCbc, 16, 16}); }
void OpenSSL_AES128_CBC(benchmark::State &s) { opensslCipher(s, EVP_aes_128_cbc(), false); }
void Ours_AES256_CBC(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeCbc, 32, 16}); }
void OpenSSL_AES256_CBC(benchmark::State &s) { opensslCipher(s, EVP_aes_256_cbc(), false); }
void Ours_AES128_CTR(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeCtr, 16, 16}); }
void OpenSSL_AES128_CTR(benchmark::State &s) { opensslCipher(s, EVP_aes_128_ctr(), false); }
void Ours_AES256_CTR(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeCtr, 32, 16}); }
void OpenSSL_AES256_CTR(benchmark::State &s) { opensslCipher(s, EVP_aes_256_ctr(), false); }
void Ours_AES128_GCM(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeGcm, 16, 12}); }
void OpenSSL_AES128_GCM(benchmark::State &s) { opensslCipher(s, EVP_aes_128_gcm(), true); }
void Ours_AES256_GCM(benchmark::State &s) { ourCipher(s, {kCipherAes, kModeGcm, 32, 12}); }
void OpenSSL_AES256_GCM(benchmark::State &s) { opensslCipher(s, EVP_aes_256_gcm(), true); }
void Ours_ChaCha20Poly1305(benchmark::State &s) { ourCipher(s, {kCipherChaCha, kModeChaChaPoly, 32, 12}); }
void OpenSSL_ChaCha20Poly1305(benchmark::State &s) { opensslCipher(s, EVP_chacha20_poly1305(), true); }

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
BENCHMARK(Ours_ChaCha20Poly1305);
BENCHMARK(OpenSSL_ChaCha20Poly1305);

// --- PBKDF2-HMAC-SHA256, 100,000 iterations, 32 bytes ---

const int kIterations = 100000;

void Ours_PBKDF2_SHA256(benchmark::State &state)
{
    DataBuffer password, salt, out;
    password.append("correct horse battery staple", 28);
    salt.append("0123456789abcdef", 16);
    LogNull log;
    for (auto _ : state) {
        out.clearData();
        Pkcs5::Pbkdf2(password, "sha256", salt, kIterations, 32, out, log);
        benchmark::DoNotOptimize(out.getData());
    }
}

void OpenSSL_PBKDF2_SHA256(benchmark::State &state)
{
    unsigned char out[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC("correct horse battery staple", 28, (const unsigned char *)"0123456789abcdef", 16,
                          kIterations, EVP_sha256(), 32, out);
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(Ours_PBKDF2_SHA256)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSSL_PBKDF2_SHA256)->Unit(benchmark::kMillisecond);

} // namespace

// ZD_BENCH_NO_SHA_EXT=1 runs our kernels as on a processor without the SHA
// extensions; tools/bench.sh sets OpenSSL's capability mask to match.
int main(int argc, char **argv)
{
    if (const char *v = std::getenv("ZD_BENCH_NO_SHA_EXT"); v && *v == '1')
        zandrel::crypto::setCpuFeatureMask(~uint32_t(zandrel::crypto::kCpuShaNi));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
