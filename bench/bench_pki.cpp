// Certificates beside OpenSSL in one run: loading the system CA bundle and
// reading names, serial and key identifiers (PEM_read_bio_X509 and its
// getters), verifying a three-certificate RSA chain (X509_verify_cert with
// the same root; then with the root in the system CA bundle, which
// X509_verify_cert's store loaded once), and the empty certificate source
// every HTTP request makes.
#include <benchmark/benchmark.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/PairedTiming.h"
#include "bench/BenchScratch.h"
#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"

namespace {

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::string &bundle()
{
    static const std::string text = readAll("/etc/ssl/certs/ca-certificates.crt");
    return text;
}

// The PEM blocks of the bundle, each from its BEGIN line to the end of its END line.
const std::vector<std::string> &bundlePems()
{
    static std::vector<std::string> pems = [] {
        std::vector<std::string> out;
        const std::string &t = bundle();
        const std::string end = "-----END CERTIFICATE-----";
        for (size_t at = t.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
             at = t.find("-----BEGIN CERTIFICATE-----", at + 1)) {
            const size_t stop = t.find(end, at);
            if (stop == std::string::npos)
                break;
            out.push_back(t.substr(at, stop + end.size() - at));
        }
        return out;
    }();
    return pems;
}

// A serial number in hex as one form: upper case, no separators, no leading zeros.
std::string serialForm(const std::string &hex)
{
    std::string out;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)) && !(out.empty() && c == '0'))
            out.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

// The serial numbers of the bundle's certificates as we read them; empty when one did not load.
std::vector<std::string> ourSerials()
{
    LogNull log;
    std::vector<std::string> serials;
    for (const std::string &pem : bundlePems()) {
        Certificate *c = Certificate::createFromCertPem(pem.data(), uint32_t(pem.size()), nullptr, log);
        if (!c)
            return {};
        c->addRef();
        XString serial;
        c->getSerialNumber(serial, log);
        serials.push_back(serialForm(serial.getUtf8()));
        c->release();
    }
    return serials;
}

// The same as OpenSSL reads them with PEM_read_bio_X509.
std::vector<std::string> peerSerials()
{
    std::vector<std::string> serials;
    BIO *bio = BIO_new_mem_buf(bundle().data(), int(bundle().size()));
    while (X509 *x = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr) {
        BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(x), nullptr);
        char *hex = bn ? BN_bn2hex(bn) : nullptr;
        serials.push_back(serialForm(hex ? hex : ""));
        OPENSSL_free(hex);
        BN_free(bn);
        X509_free(x);
    }
    BIO_free(bio);
    return serials;
}

// Both sides read every certificate of the bundle, with the same serial numbers.
bool bundlesAgree(benchmark::State &state)
{
    const std::vector<std::string> ours = ourSerials();
    return benchcheck::check(state, !ours.empty() && ours.size() == bundlePems().size() && ours == peerSerials(),
                             "the sides read the CA bundle's certificates differently");
}

void BM_LoadBundle_Zandrel(benchmark::State &state)
{
    if (!bundlesAgree(state))
        return;
    LogNull log;
    for (auto _ : state) {
        for (const std::string &pem : bundlePems()) {
            Certificate *c = Certificate::createFromCertPem(pem.data(), uint32_t(pem.size()), nullptr, log);
            if (!benchcheck::check(state, c != nullptr, "a bundle certificate did not load"))
                return;
            c->addRef();
            XString subject, issuer, serial;
            StringBuffer ski, aki;
            c->getSubjectDN(subject, log);
            c->getIssuerDN(issuer, log);
            c->getSerialNumber(serial, log);
            c->getSubjectKeyId(ski, log);
            DataBuffer akiBytes;
            c->getAuthorityKeyId(akiBytes, nullptr, log);
            benchmark::DoNotOptimize(subject.getUtf8());
            c->release();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bundlePems().size()));
}

// The same reads from PEM text, as a caller of OpenSSL loads the bundle.
void BM_LoadBundle_OpenSSL(benchmark::State &state)
{
    if (!bundlesAgree(state))
        return;
    for (auto _ : state) {
        BIO *bio = BIO_new_mem_buf(bundle().data(), int(bundle().size()));
        size_t read = 0;
        while (X509 *x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            ++read;
            char subject[512], issuer[512];
            X509_NAME_oneline(X509_get_subject_name(x), subject, sizeof subject);
            X509_NAME_oneline(X509_get_issuer_name(x), issuer, sizeof issuer);
            BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(x), nullptr);
            char *hex = BN_bn2hex(bn);
            const ASN1_OCTET_STRING *ski = X509_get0_subject_key_id(x);
            const ASN1_OCTET_STRING *aki = X509_get0_authority_key_id(x);
            benchmark::DoNotOptimize(ski);
            benchmark::DoNotOptimize(aki);
            OPENSSL_free(hex);
            BN_free(bn);
            X509_free(x);
        }
        BIO_free(bio);
        if (!benchcheck::check(state, read == bundlePems().size(), "PEM_read_bio_X509 did not read the whole bundle"))
            break;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bundlePems().size()));
}

// The program cannot measure without its fixtures: it ends, saying why.
[[noreturn]] void fixtureMissing(const std::string &what)
{
    std::fprintf(stderr, "bench_pki: %s\n", what.c_str());
    std::exit(1);
}

// root, intermediate and leaf made once by the test fixture generator of the
// source tree the program was built from, in the run's scratch folder, which
// goes at the end (also when fixtureMissing ends the program).
const std::string &fixtureDir()
{
    static const std::string dir = [] {
        const std::string cmd = "python3 " ZD_SOURCE_DIR "/tests/pki/x509/make_fixtures.py " + benchcheck::scratchDir();
        if (std::system((cmd + " >/dev/null").c_str()) != 0)
            fixtureMissing("the fixture generator failed: " + cmd);
        return benchcheck::scratchDir();
    }();
    return dir;
}

// The bytes of a fixture file, which must be there.
std::string fixture(const std::string &file)
{
    const std::string path = fixtureDir() + "/" + file;
    std::string bytes = readAll(path);
    if (bytes.empty())
        fixtureMissing("the fixture " + path + " is missing or empty");
    return bytes;
}

// A fixture certificate, loaded and added to the source; one reference for the caller.
Certificate *addFixtureCert(SystemCerts &sc, const char *file, LogBase &log)
{
    const std::string b = fixture(file);
    Certificate *c = Certificate::createFromBinary(reinterpret_cast<const unsigned char *>(b.data()),
                                                   uint32_t(b.size()), nullptr, log);
    if (!c)
        fixtureMissing(std::string("the fixture ") + file + " is not a certificate");
    c->addRef();
    sc.addCertificate_2(c, log);
    return c;
}

// True when the leaf's three-certificate chain reached the trusted root with every signature checked.
bool reachesTheRoot(SystemCerts &sc, Certificate *leaf, LogBase &log)
{
    ExtPtrArray chain;
    chain.setOwnsItems(true);
    bool reached = false;
    return sc.buildCertChain(leaf, true, false, chain, reached, log) && reached && chain.getSize() == 3;
}

// The chain in a certificate source of ours, with the root as the one trusted root.
struct OurChain {
    OurChain()
    {
        sc = SystemCerts::create();
        sc->addRef();
        root = addFixtureCert(*sc, "root.der", log);
        inter = addFixtureCert(*sc, "inter.der", log);
        leaf = addFixtureCert(*sc, "leaf.der", log);
        ExtPtrArray roots;
        roots.setOwnsItems(true);
        auto *u = new UnparsedCert();
        root->getSubjectDnValues(u->subjectDn, log);
        root->getDer(u->der);
        roots.appendObject(u);
        TrustedRoots::replaceAll(roots, log);
    }
    ~OurChain()
    {
        leaf->release();
        inter->release();
        root->release();
        sc->release();
    }
    bool verify() { return reachesTheRoot(*sc, leaf, log); }
    LogNull log;
    SystemCerts *sc;
    Certificate *root, *inter, *leaf;
};

// The same chain for X509_verify_cert: the root in the store, the intermediate untrusted.
struct PeerChain {
    PeerChain()
    {
        auto load = [](const char *f) {
            const std::string pem = fixture(f);
            BIO *bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
            X509 *x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
            BIO_free(bio);
            if (!x)
                fixtureMissing(std::string("the fixture ") + f + " is not a PEM certificate");
            return x;
        };
        root = load("root.pem");
        inter = load("inter.pem");
        leaf = load("leaf.pem");
        store = X509_STORE_new();
        X509_STORE_add_cert(store, root);
        untrusted = sk_X509_new_null();
        sk_X509_push(untrusted, inter);
    }
    ~PeerChain()
    {
        sk_X509_free(untrusted);
        X509_STORE_free(store);
        X509_free(root);
        X509_free(inter);
        X509_free(leaf);
    }
    // True when the three-certificate chain reached the root.
    bool verify()
    {
        X509_STORE_CTX *ctx = X509_STORE_CTX_new();
        const bool ok = ctx && X509_STORE_CTX_init(ctx, store, leaf, untrusted) == 1 && X509_verify_cert(ctx) == 1 &&
                        sk_X509_num(X509_STORE_CTX_get0_chain(ctx)) == 3;
        X509_STORE_CTX_free(ctx);
        return ok;
    }
    X509 *root, *inter, *leaf;
    X509_STORE *store;
    STACK_OF(X509) *untrusted;
};

template <class Chain> void verifyChain(benchmark::State &state)
{
    Chain chain;
    if (!benchcheck::check(state, chain.verify(), "the chain does not verify"))
        return;
    bool ok = true;
    for (auto _ : state)
        ok = chain.verify() && ok;
    benchcheck::check(state, ok, "every verification succeeded");
}

void BM_VerifyRsaChain_Zandrel(benchmark::State &state) { verifyChain<OurChain>(state); }
void BM_VerifyRsaChain_OpenSSL(benchmark::State &state) { verifyChain<PeerChain>(state); }

// Both verifications in every iteration: the "ratio" counter is ours over OpenSSL's.
void BM_VerifyRsaChain_Paired(benchmark::State &state)
{
    OurChain ours;
    PeerChain peer;
    if (!benchcheck::check(state, ours.verify() && peer.verify(), "the chain verifies on both sides"))
        return;
    bool ok = true;
    benchcheck::timePaired(state, [&] { ok = ours.verify() && ok; }, [&] { ok = peer.verify() && ok; });
    benchcheck::check(state, ok, "every verification succeeded");
}

// The system bundle with the fixture root added, as the file both sides trust.
const std::string &bundleWithRoot()
{
    static const std::string path = [] {
        const std::string p = fixtureDir() + "/bundle.pem";
        std::ofstream(p, std::ios::binary) << bundle() << fixture("root.pem");
        return p;
    }();
    return path;
}

// The same chain with the root found in the system's ROOT store (the CA
// bundle), no explicit trusted root: what a chain check of an https
// connection does.
struct OurSystemStoreChain {
    OurSystemStoreChain()
    {
        ::setenv("ZANDREL_CA_BUNDLE", bundleWithRoot().c_str(), 1);
        ExtPtrArray none;
        TrustedRoots::replaceAll(none, log);
        sc = SystemCerts::create();
        sc->addRef();
        inter = addFixtureCert(*sc, "inter.der", log);
        leaf = addFixtureCert(*sc, "leaf.der", log);
    }
    ~OurSystemStoreChain()
    {
        leaf->release();
        inter->release();
        sc->release();
        ::unsetenv("ZANDREL_CA_BUNDLE");
    }
    bool verify() { return reachesTheRoot(*sc, leaf, log); }
    LogNull log;
    SystemCerts *sc;
    Certificate *inter, *leaf;
};

// X509_verify_cert over a store that loaded the same bundle once.
struct PeerSystemStoreChain : PeerChain {
    PeerSystemStoreChain()
    {
        X509_STORE_free(store);
        store = X509_STORE_new();
        X509_STORE_load_file(store, bundleWithRoot().c_str());
    }
};

// Both with the system store on; "ratio" is ours over OpenSSL's.
void BM_VerifyRsaChainSystemStore_Paired(benchmark::State &state)
{
    OurSystemStoreChain ours;
    PeerSystemStoreChain peer;
    if (!benchcheck::check(state, ours.verify() && peer.verify(), "the chain verifies on both sides"))
        return;
    bool ok = true;
    benchcheck::timePaired(state, [&] { ok = ours.verify() && ok; }, [&] { ok = peer.verify() && ok; });
    benchcheck::check(state, ok, "every verification succeeded");
}

void BM_EmptySystemCerts(benchmark::State &state)
{
    for (auto _ : state) {
        SystemCertsHolder holder;
        if (!benchcheck::check(state, holder.getSystemCerts() != nullptr, "no certificate source was made"))
            break;
    }
}

} // namespace

BENCHMARK(BM_LoadBundle_Zandrel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBundle_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyRsaChain_Zandrel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerifyRsaChain_OpenSSL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerifyRsaChain_Paired)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerifyRsaChainSystemStore_Paired)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptySystemCerts);

BENCHCHECK_MAIN();
