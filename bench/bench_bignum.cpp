// Big integers and RSA beside GMP and OpenSSL's libcrypto, in the same run:
// modular exponentiation with a secret exponent against mpz_powm_sec, RSA
// private (CRT) and public operations against EVP_PKEY_sign/EVP_PKEY_verify
// on the same key, and DER decoding of the system CA bundle per certificate
// against d2i_X509.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmp.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "bench/BenchCheck.h"
#include "bench/PairedTiming.h"
#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/AsnItem.h"
#include "pki/asn1/Der.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsRsa.h"
#include "text/coding/ContentCoding.h"

namespace {

std::vector<unsigned char> randomBytes(size_t n)
{
    std::vector<unsigned char> b(n);
    ZandrelRand::genRandomRaw(uint32_t(n), b.data());
    return b;
}

struct PowOperands {
    std::vector<unsigned char> base, exp, mod;
};

const PowOperands &operands(int bits)
{
    static std::map<int, PowOperands> cache;
    PowOperands &o = cache[bits];
    if (o.mod.empty()) {
        o.mod = randomBytes(size_t(bits / 8));
        o.mod[0] |= 0x80;
        o.mod.back() |= 1;
        o.base = randomBytes(size_t(bits / 8));
        o.base[0] &= 0x7F;
        o.exp = randomBytes(size_t(bits / 8));
    }
    return o;
}

void BM_ModExpSecret_Ours(benchmark::State &state)
{
    const PowOperands &o = operands(int(state.range(0)));
    mp_int g, x, p, r;
    ZandrelMp::readUnsignedBin(g, o.base.data(), uint32_t(o.base.size()));
    ZandrelMp::readUnsignedBin(x, o.exp.data(), uint32_t(o.exp.size()));
    ZandrelMp::readUnsignedBin(p, o.mod.data(), uint32_t(o.mod.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(ZandrelMp::exptmodSecret(g, x, p, r));
}

void BM_ModExpSecret_Gmp(benchmark::State &state)
{
    const PowOperands &o = operands(int(state.range(0)));
    mpz_t g, x, p, r;
    mpz_inits(g, x, p, r, nullptr);
    mpz_import(g, o.base.size(), 1, 1, 1, 0, o.base.data());
    mpz_import(x, o.exp.size(), 1, 1, 1, 0, o.exp.data());
    mpz_import(p, o.mod.size(), 1, 1, 1, 0, o.mod.data());
    for (auto _ : state) {
        mpz_powm_sec(r, g, x, p);
        benchmark::DoNotOptimize(r);
    }
    mpz_clears(g, x, p, r, nullptr);
}

// One key per size, ours and the same key inside OpenSSL.
struct BenchKey {
    rsa_key key;
    EVP_PKEY *peer = nullptr;
};

BenchKey &benchKey(int bits)
{
    static std::map<int, std::unique_ptr<BenchKey>> keys;
    auto &k = keys[bits];
    if (!k) {
        k = std::make_unique<BenchKey>();
        LogNull log;
        Rsa2::generateKey(uint32_t(bits), 65537, k->key, log);
        DataBuffer der;
        k->key.toPkcs1PrivateDer(der, log);
        const unsigned char *p = der.getData();
        k->peer = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, long(der.getSize()));
    }
    return *k;
}

const unsigned char kHash[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

void BM_RsaPrivate_Ours(benchmark::State &state)
{
    BenchKey &k = benchKey(int(state.range(0)));
    LogNull log;
    for (auto _ : state) {
        DataBuffer sig;
        benchmark::DoNotOptimize(Rsa2::padAndSignHash(kHash, 32, kRsaPadPkcs15, kHashSha256, k.key, 1, false, sig, log));
    }
}

EVP_PKEY_CTX *signingContext(EVP_PKEY *key, bool sign)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    if (sign)
        EVP_PKEY_sign_init(ctx);
    else
        EVP_PKEY_verify_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, 1 /* RSA_PKCS1_PADDING */);
    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256());
    return ctx;
}

void BM_RsaPrivate_OpenSsl(benchmark::State &state)
{
    BenchKey &k = benchKey(int(state.range(0)));
    EVP_PKEY_CTX *ctx = signingContext(k.peer, true);
    std::vector<unsigned char> sig(size_t(state.range(0) / 8 + 1));
    for (auto _ : state) {
        size_t len = sig.size();
        benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, sig.data(), &len, kHash, 32));
    }
    EVP_PKEY_CTX_free(ctx);
}

DataBuffer signature(BenchKey &k)
{
    LogNull log;
    DataBuffer sig;
    Rsa2::padAndSignHash(kHash, 32, kRsaPadPkcs15, kHashSha256, k.key, 1, false, sig, log);
    return sig;
}

// Our verification of a signature over kHash made with the key.
struct OurVerify {
    explicit OurVerify(BenchKey &k) : key(k), sig(signature(k)) { hash.append(kHash, 32); }
    bool operator()()
    {
        bool valid = false;
        return Rsa2::verifyHash(sig, hash, kRsaPadPkcs15, valid, key.key, log) && valid;
    }
    BenchKey &key;
    const DataBuffer sig;
    DataBuffer hash;
    LogNull log;
};

void BM_RsaPublic_Ours(benchmark::State &state)
{
    OurVerify verify(benchKey(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(verify());
}

void BM_RsaPublic_OpenSsl(benchmark::State &state)
{
    BenchKey &k = benchKey(int(state.range(0)));
    const DataBuffer sig = signature(k);
    EVP_PKEY_CTX *ctx = signingContext(k.peer, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_PKEY_verify(ctx, sig.getData(), sig.getSize(), kHash, 32));
    EVP_PKEY_CTX_free(ctx);
}

// Our signature and OpenSSL's over kHash with the same key, in every iteration:
// deterministic PKCS#1 v1.5, so both must be the same bytes.
void BM_RsaPrivate_Paired(benchmark::State &state)
{
    BenchKey &k = benchKey(int(state.range(0)));
    LogNull log;
    EVP_PKEY_CTX *ctx = signingContext(k.peer, true);
    std::vector<unsigned char> peerSig(size_t(state.range(0) / 8 + 1));
    DataBuffer ours;
    size_t len = peerSig.size();
    auto sign = [&] {
        ours.clearData();
        return Rsa2::padAndSignHash(kHash, 32, kRsaPadPkcs15, kHashSha256, k.key, 1, false, ours, log);
    };
    auto peerSign = [&] {
        len = peerSig.size();
        return EVP_PKEY_sign(ctx, peerSig.data(), &len, kHash, 32) == 1;
    };
    const bool same = sign() && peerSign() && benchcheck::sameBytes(ours.getData(), ours.getSize(), peerSig.data(), len);
    if (benchcheck::check(state, same, "RSA signatures equal OpenSSL's"))
        benchcheck::timePaired(state, sign, peerSign);
    EVP_PKEY_CTX_free(ctx);
}

// Both sides verify the same signature in every iteration.
void BM_RsaPublic_Paired(benchmark::State &state)
{
    BenchKey &k = benchKey(int(state.range(0)));
    OurVerify verify(k);
    EVP_PKEY_CTX *ctx = signingContext(k.peer, false);
    auto peerVerify = [&] { return EVP_PKEY_verify(ctx, verify.sig.getData(), verify.sig.getSize(), kHash, 32) == 1; };
    if (benchcheck::check(state, verify() && peerVerify(), "both sides accept the signature"))
        benchcheck::timePaired(state, verify, peerVerify);
    EVP_PKEY_CTX_free(ctx);
}

// A whole ClsRsa signature (SHA-256 of the data, then the key) beside EVP_DigestSign.
void BM_ClsRsaSign_Paired(benchmark::State &state)
{
    BenchKey &k = benchKey(int(state.range(0)));
    LogNull log;
    DataBuffer der, data, ours;
    k.key.toPkcs1PrivateDer(der, log);
    ClsPrivateKey key;
    key.LoadPkcs1(der);
    ClsRsa *rsa = ClsRsa::createNew();
    rsa->ImportPrivateKeyObj(key);
    const std::vector<unsigned char> bytes = randomBytes(1000);
    data.append(bytes.data(), uint32_t(bytes.size()));
    std::vector<unsigned char> peerSig(size_t(state.range(0) / 8 + 1));
    size_t len = 0;
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    auto sign = [&] {
        ours.clearData();
        return rsa->hashAndSign("sha256", data, ours, log);
    };
    auto peerSign = [&] {
        len = peerSig.size();
        return EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, k.peer) == 1 &&
               EVP_DigestSign(md, peerSig.data(), &len, bytes.data(), bytes.size()) == 1;
    };
    const bool same = sign() && peerSign() && benchcheck::sameBytes(ours.getData(), ours.getSize(), peerSig.data(), len);
    if (benchcheck::check(state, same, "ClsRsa signatures equal OpenSSL's"))
        benchcheck::timePaired(state, sign, peerSign);
    EVP_MD_CTX_free(md);
    ClsBase::releaseIfValid(rsa);
}

// Every certificate of the system CA bundle as DER.
const std::vector<std::vector<unsigned char>> &caCertificates()
{
    static std::vector<std::vector<unsigned char>> certs;
    if (!certs.empty())
        return certs;
    std::ifstream in("/etc/ssl/certs/ca-certificates.crt");
    std::string line, b64;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("-----BEGIN CERTIFICATE-----", 0) == 0) {
            inside = true;
            b64.clear();
        } else if (line.rfind("-----END CERTIFICATE-----", 0) == 0) {
            DataBuffer der;
            ContentCoding::decodeBase64ToDb(b64.c_str(), uint32_t(b64.size()), der);
            certs.emplace_back(der.getData(), der.getData() + der.getSize());
            inside = false;
        } else if (inside) {
            b64 += line;
        }
    }
    return certs;
}

void perCertificate(benchmark::State &state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(caCertificates().size()));
}

void BM_DerDecodeCaBundle_Asn1(benchmark::State &state)
{
    LogNull log;
    for (auto _ : state)
        for (const auto &c : caCertificates()) {
            uint32_t used = 0;
            Asn1 *node = Asn1::DecodeToAsn(c.data(), uint32_t(c.size()), used, log);
            if (node)
                node->release();
        }
    perCertificate(state);
}

void BM_DerDecodeCaBundle_Items(benchmark::State &state)
{
    LogNull log;
    for (auto _ : state)
        for (const auto &c : caCertificates()) {
            uint32_t used = 0;
            ZandrelObject::deleteObject(Der::decodeAsn(c.data(), uint32_t(c.size()), used, log));
        }
    perCertificate(state);
}

void BM_DerDecodeCaBundle_OpenSsl(benchmark::State &state)
{
    for (auto _ : state)
        for (const auto &c : caCertificates()) {
            const unsigned char *p = c.data();
            X509_free(d2i_X509(nullptr, &p, long(c.size())));
        }
    perCertificate(state);
}

} // namespace

BENCHMARK(BM_ModExpSecret_Ours)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModExpSecret_Gmp)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPrivate_Ours)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPrivate_OpenSsl)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPublic_Ours)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPublic_OpenSsl)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPrivate_Paired)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPublic_Paired)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClsRsaSign_Paired)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DerDecodeCaBundle_Asn1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DerDecodeCaBundle_Items)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DerDecodeCaBundle_OpenSsl)->Unit(benchmark::kMicrosecond);

BENCHCHECK_MAIN();
