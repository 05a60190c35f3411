// PKCS#7 beside OpenSSL's CMS in one run: verifying a detached SHA-256
// signature over 1 GiB (CMS_verify), enveloping 1 GiB with AES-256-CBC for
// one RSA recipient (CMS_encrypt and i2d_CMS_bio; OpenSSL must open ours to
// the content), and loading a 100 MB
// opaque SignedData (d2i_CMS_bio), with the load's peak memory over the
// content size as a counter.
#include <benchmark/benchmark.h>

#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "bench/PairedTiming.h"
#include "bench/PeakMemory.h"
#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/hash/HashRegistry.h"
#include "os/io/MemoryDataSource.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7SignedData.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

namespace {

// Small enough for the int length that BIO_new_mem_buf takes, whose limit is 2,147,483,647; 2 GiB
// would no longer fit.
constexpr uint32_t kGiB = 1u << 30;
// Decimal megabytes: 100,000,000 bytes, not 100 MiB.
constexpr uint32_t kLoadSize = 100u * 1000 * 1000;

// A file that cannot be opened gives an empty string.
std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One RSA-2048 key and its self-signed certificate, for both sides, made in
// the run's scratch folder.
struct Identity {
    std::string certPem, keyPem, certDer, keyDer;
    // These three stay null when a step fails, and identityReady tests for that. There is no
    // destructor: the one static Identity keeps them until the process ends.
    X509 *x509 = nullptr;
    EVP_PKEY *pkey = nullptr;
    Certificate *cert = nullptr;

    Identity()
    {
        const std::string d = benchcheck::scratchDir();
        // The steps are joined with &&, so the first one that fails gives the whole command a
        // non-zero status.
        const std::string cmd = "cd " + d +
                                " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 30"
                                " -subj /CN=bench >/dev/null 2>&1 && openssl x509 -in c.pem -outform DER -out c.der"
                                " && openssl pkey -in k.pem -outform DER -out k.der";
        if (std::system(cmd.c_str()) != 0)
            return;
        certPem = readAll(d + "/c.pem");
        keyPem = readAll(d + "/k.pem");
        certDer = readAll(d + "/c.der");
        keyDer = readAll(d + "/k.der");
        // The BIO reads straight from certPem without copying it, so the string must stay
        // unchanged until BIO_free. The parsed X509 has its own data.
        BIO *b = BIO_new_mem_buf(certPem.data(), int(certPem.size()));
        x509 = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        b = BIO_new_mem_buf(keyPem.data(), int(keyPem.size()));
        pkey = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        LogNull quiet;
        cert = Certificate::certCreateFromDer(reinterpret_cast<const unsigned char *>(certDer.data()),
                                              uint32_t(certDer.size()), nullptr, quiet);
        if (cert) {
            // This reference is never given back, so the certificate stays valid for every
            // benchmark that uses the identity.
            cert->addRef();
            DataBuffer key;
            key.append(keyDer.data(), uint32_t(keyDer.size()));
            cert->setPrivateKeyDer(key, quiet);
        }
    }
};

Identity &identity()
{
    static Identity id;
    return id;
}

// The benchmarks call this first and return on false, since the helpers below use the identity's
// pointers without testing them.
bool identityReady(benchmark::State &state)
{
    const Identity &id = identity();
    return benchcheck::check(state, id.x509 && id.pkey && id.cert, "openssl did not make the key and certificate");
}

// Content of n pseudo-random bytes (the same every run).
const DataBuffer &content(uint32_t n)
{
    // One buffer per size, so a reference to the 1 GiB content stays good when the smaller one is
    // asked for. Every size other than kGiB shares load; a third size would overwrite content
    // already handed out.
    static DataBuffer big, load;
    DataBuffer &c = n == kGiB ? big : load;
    // Filled only when the size differs, so later calls return the same bytes at no cost.
    if (c.getSize() != n) {
        c.clearData();
        c.ensureBuffer(n);
        // An xorshift generator, whose state must not be 0 or it would yield only zeros. Mixing in
        // n gives the two contents different bytes.
        uint64_t x = 0x9E3779B97F4A7C15ull ^ n;
        for (uint32_t i = 0; i < n; i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            // The last step appends only what is left: for n = 20 the pieces are 8, 8 and 4 bytes.
            c.append(&x, n - i < 8 ? n - i : 8);
        }
    }
    return c;
}

// OpenSSL's SignedData over the content, DER; detached or opaque.
std::string opensslSign(const DataBuffer &data, bool detached)
{
    Identity &id = identity();
    BIO *in = BIO_new_mem_buf(data.getData(), int(data.getSize()));
    // CMS_BINARY keeps OpenSSL from translating line endings in the content, which would change
    // the signed bytes. CMS_DETACHED leaves the content out of the structure, so the verifier has
    // to supply it.
    const int flags = CMS_BINARY | (detached ? CMS_DETACHED : 0);
    // CMS_PARTIAL leaves the structure open so that a signer with a chosen digest can be added.
    // CMS_final then reads the content, hashes it and signs, so this order is required.
    CMS_ContentInfo *cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags | CMS_PARTIAL);
    CMS_add1_signer(cms, id.x509, id.pkey, EVP_sha256(), 0);
    CMS_final(cms, in, nullptr, flags);
    BIO *out = BIO_new(BIO_s_mem());
    i2d_CMS_bio(out, cms);
    char *p = nullptr;
    const long n = BIO_get_mem_data(out, &p);
    // p points into the BIO's own memory, so the bytes are copied before the BIO is freed.
    std::string der(p, size_t(n));
    BIO_free(out);
    BIO_free(in);
    CMS_ContentInfo_free(cms);
    return der;
}

// Holds one reference for the length of a scope, so the early returns of the benchmarks release it
// too. It must not be copied, since the copy would release without having added a reference.
struct Sources {
    SystemCerts *certs = SystemCerts::create();
    Sources() { certs->addRef(); }
    ~Sources() { certs->release(); }
};

// Parses the signature anew in each call, as peerVerify does, so the paired times cover the same
// work: decoding, hashing the content and checking the signature.
bool oursVerify(const std::string &sig, const DataBuffer &data, SystemCerts &certs)
{
    LogNull quiet;
    DataBuffer der;
    der.append(sig.data(), uint32_t(sig.size()));
    Pkcs7 p7;
    bool revert = false;
    if (!p7.loadPkcs7Der(der, false, nullptr, 0, revert, &certs, quiet))
        return false;
    MemoryDataSource src;
    src.setSourceData(data.getData(), data.getSize());
    return p7.verifyDetachedSignature(src, certs, quiet);
}

bool peerVerify(const std::string &sig, const DataBuffer &data)
{
    BIO *sigBio = BIO_new_mem_buf(sig.data(), int(sig.size()));
    CMS_ContentInfo *cms = d2i_CMS_bio(sigBio, nullptr);
    BIO *dcont = BIO_new_mem_buf(data.getData(), int(data.getSize()));
    X509_STORE *store = X509_STORE_new();
    // The store is empty and the certificate self-signed, so a chain check would fail. The flag
    // leaves it out, while the content digest and the signature are still checked.
    const bool ok = cms && CMS_verify(cms, nullptr, store, dcont, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
    X509_STORE_free(store);
    BIO_free(dcont);
    BIO_free(sigBio);
    CMS_ContentInfo_free(cms);
    return ok;
}

void BM_VerifyDetached1GiB_Paired(benchmark::State &state)
{
    if (!identityReady(state))
        return;
    const DataBuffer &data = content(kGiB);
    const std::string sig = opensslSign(data, true);
    Sources sources;
    // Both sides must succeed once before anything is timed.
    if (!benchcheck::check(state, oursVerify(sig, data, *sources.certs) && peerVerify(sig, data),
                           "both sides verify the detached signature"))
        return;
    bool ok = true;
    // ok comes last in each lambda, so the work is done in every round even after a failure, which
    // is kept for the check below.
    benchcheck::timePaired(state, [&] { ok = oursVerify(sig, data, *sources.certs) && ok; },
                           [&] { ok = peerVerify(sig, data) && ok; });
    benchcheck::check(state, ok, "every verification succeeded");
    state.SetBytesProcessed(int64_t(state.iterations()) * data.getSize());
}

bool oursEnvelope(const DataBuffer &data, DataBuffer &out)
{
    LogNull quiet;
    ExtPtrArray recipients;
    // The array takes over the holder appended next, which is why nothing here releases it.
    recipients.setOwnsItems(true);
    recipients.appendObject(CertificateHolder::createFromCert(identity().cert, quiet));
    MemoryDataSource src;
    src.setSourceData(data.getData(), data.getSize());
    // The caller reuses one buffer for all rounds, so the previous envelope is cleared first.
    out.clearData();
    return Pkcs7::createPkcs7Enveloped(src, false, kCipherAes, 256, recipients, kHashSha1, true, out, quiet);
}

size_t peerEnvelope(const DataBuffer &data)
{
    STACK_OF(X509) *recips = sk_X509_new_null();
    // The stack stores the bare pointer and adds no reference. That is why sk_X509_free, which
    // frees only the stack, is used at the end; sk_X509_pop_free would destroy the identity's
    // certificate.
    sk_X509_push(recips, identity().x509);
    BIO *in = BIO_new_mem_buf(data.getData(), int(data.getSize()));
    CMS_ContentInfo *cms = CMS_encrypt(recips, in, EVP_aes_256_cbc(), CMS_BINARY);
    BIO *out = BIO_new(BIO_s_mem());
    // 0 stands for failure, so the timed lambda can use the size as a truth value.
    size_t n = 0;
    if (cms && i2d_CMS_bio(out, cms) == 1) {
        char *p = nullptr;
        n = size_t(BIO_get_mem_data(out, &p));
    }
    BIO_free(out);
    BIO_free(in);
    CMS_ContentInfo_free(cms);
    sk_X509_free(recips);
    return n;
}

// OpenSSL opens the envelope with the recipient's key: its text is the content.
bool opensslOpens(const DataBuffer &envelope, const DataBuffer &data)
{
    BIO *in = BIO_new_mem_buf(envelope.getData(), int(envelope.getSize()));
    CMS_ContentInfo *cms = d2i_CMS_bio(in, nullptr);
    BIO *out = BIO_new(BIO_s_mem());
    // The private key and its certificate pick out the matching recipient. The content argument is
    // null because the ciphertext is inside the envelope.
    bool same = cms && CMS_decrypt(cms, identity().pkey, identity().x509, nullptr, out, CMS_BINARY) == 1;
    if (same) {
        char *p = nullptr;
        const long n = BIO_get_mem_data(out, &p);
        // Compared while out still exists, as p points into its memory.
        same = benchcheck::sameBytes(p, size_t(n), data.getData(), data.getSize());
    }
    BIO_free(out);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    return same;
}

void BM_EnvelopeAes256_1GiB_Paired(benchmark::State &state)
{
    if (!identityReady(state))
        return;
    const DataBuffer &data = content(kGiB);
    DataBuffer ours;
    const bool built = oursEnvelope(data, ours);
    const size_t peer = peerEnvelope(data);
    // Both hold the whole ciphertext (1 GiB plus one block of padding) and a recipient.
    const bool similar = built && peer > data.getSize() && ours.getSize() > data.getSize() &&
                         (ours.getSize() > peer ? ours.getSize() - peer : peer - ours.getSize()) < 4096;
    // Padding takes 1,073,741,824 bytes to 1,073,741,840, so both envelopes must exceed the
    // content, and their other fields may differ by less than 4,096 bytes in total. The sizes are
    // unsigned, hence the smaller is taken from the larger. Decryption is tried only after the
    // sizes pass.
    if (!benchcheck::check(state, similar, "both envelopes hold the whole content") ||
        !benchcheck::check(state, opensslOpens(ours, data), "OpenSSL opens our envelope to the content"))
        return;
    // Gives back the checked envelope of over 1 GiB before timing; each round builds its own
    // again.
    ours.freeData();
    bool ok = true;
    benchcheck::timePaired(state, [&] { ok = oursEnvelope(data, ours) && ok; }, [&] { ok = peerEnvelope(data) && ok; });
    benchcheck::check(state, ok, "every envelope was made");
    state.SetBytesProcessed(int64_t(state.iterations()) * data.getSize());
}

void BM_LoadOpaque100MB_Paired(benchmark::State &state)
{
    if (!identityReady(state))
        return;
    const DataBuffer &data = content(kLoadSize);
    const std::string sig = opensslSign(data, false);
    DataBuffer der;
    // Both encodings are ready in memory before the lambdas run, so this copy is not part of the
    // timed load.
    der.append(sig.data(), uint32_t(sig.size()));
    Sources sources;
    LogNull quiet;
    // Used three times: for the check, the memory figure and the timing. Comparing the content's
    // size makes a load that lost part of the content count as a failure.
    auto ours = [&] {
        Pkcs7 p7;
        bool revert = false;
        return p7.loadPkcs7Der(der, false, nullptr, 0, revert, sources.certs, quiet) &&
               p7.getSignedData()->content.getSize() == data.getSize();
    };
    auto peer = [&] {
        BIO *b = BIO_new_mem_buf(sig.data(), int(sig.size()));
        CMS_ContentInfo *cms = d2i_CMS_bio(b, nullptr);
        BIO_free(b);
        CMS_ContentInfo_free(cms);
        return cms != nullptr;
    };
    if (!benchcheck::check(state, ours() && peer(), "both sides load the SignedData"))
        return;
    // Measured in a step of its own, apart from the timed rounds, and only for our side.
    const double peak = benchcheck::peakAboveBytes(ours);
    bool ok = true;
    benchcheck::timePaired(state, [&] { ok = ours() && ok; }, [&] { ok = peer() && ok; });
    benchcheck::check(state, ok, "every load succeeded");
    // A ratio to the content size: a peak of 150,000,000 bytes over the 100,000,000 of content
    // would show as 1.5.
    state.counters["peakOverContent"] = peak / data.getSize();
    state.SetBytesProcessed(int64_t(state.iterations()) * data.getSize());
}

} // namespace

// The iteration counts are fixed because each round works through up to 1 GiB on both sides.
BENCHMARK(BM_VerifyDetached1GiB_Paired)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_EnvelopeAes256_1GiB_Paired)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LoadOpaque100MB_Paired)->Unit(benchmark::kMillisecond)->Iterations(6);

BENCHCHECK_MAIN();
