// The Java key store and the XML certificate vault at 1,000 entries: a JKS of
// 1,000 trusted certificates loaded and written, and a vault of 1,000
// certificates loaded from and written to its XML. Not a hot path: the
// figures are for the record, without a peer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/containers/CertMgr.h"
#include "pki/jks/ClsJavaKeyStore.h"
#include "pki/x509/Certificate.h"

namespace {

// The Python script below has its own range(1, 1001), so both must change together. Otherwise the
// count checks in jksImage and vaultXml yield empty fixtures, and the benchmarks' own checks fail.
constexpr int kEntries = 1000;

// 1,000 distinct certificates (one key, serials 1..1000) as one PEM text, made once with
// python3-cryptography in the run's scratch folder; empty when that failed.
const std::string &certificatesPem()
{
    // A function-local static, so the script runs at most once per process, on first use, and both
    // fixtures are built from the same text.
    static const std::string pem = [] {
        const std::string path = benchcheck::scratchPath("1000.pem");
        const std::string script =
            "import datetime\n"
            "from cryptography import x509\n"
            "from cryptography.x509.oid import NameOID\n"
            "from cryptography.hazmat.primitives import hashes, serialization\n"
            "from cryptography.hazmat.primitives.asymmetric import ec\n"
            "k = ec.generate_private_key(ec.SECP256R1())\n"
            "now = datetime.datetime(2024, 1, 1)\n"
            "out = open('" + path + "', 'wb')\n"
            "for i in range(1, 1001):\n"
            "    n = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, 'Bench %d' % i)])\n"
            "    c = x509.CertificateBuilder().subject_name(n).issuer_name(n).public_key(k.public_key())"
            ".serial_number(i).not_valid_before(now).not_valid_after(now + datetime.timedelta(days=3650))"
            ".sign(k, hashes.SHA256())\n"
            "    out.write(c.public_bytes(serialization.Encoding.PEM))\n";
        // The temporary stream ends with this statement, which flushes and closes the script
        // before python3 is started on it.
        std::ofstream(path + ".py") << script;
        // Any non-zero status, such as a missing interpreter or package, gives an empty text.
        // eachCertificate then finds no BEGIN marker and calls nothing.
        if (std::system(("/usr/bin/python3 " + path + ".py").c_str()) != 0)
            return std::string();
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    return pem;
}

// Every certificate of the PEM text, in order.
template <class Fn> void eachCertificate(Fn fn)
{
    const std::string &pem = certificatesPem();
    const std::string end = "-----END CERTIFICATE-----";
    LogNull quiet;
    for (size_t start = pem.find("-----BEGIN"); start != std::string::npos; start = pem.find("-----BEGIN", start)) {
        // The block runs from the first dash of BEGIN to the last dash of END, so the newline
        // after it is not passed to the parser.
        const size_t stop = pem.find(end, start) + end.size();
        Certificate *cert = Certificate::createFromCertPem(pem.data() + start, uint32_t(stop - start), nullptr, quiet);
        if (cert) {
            // The reference taken here lasts only for the callback. A callback that wants the
            // certificate afterwards must see to it that another reference is held.
            cert->addRef();
            fn(cert);
            cert->release();
        }
        // Moved on even when the block did not parse, so a bad block is skipped instead of being
        // found again forever.
        start = stop;
    }
}

// The key store image that both JKS benchmarks load, built on first use and then shared.
DataBuffer &jksImage()
{
    static DataBuffer image = [] {
        ClsJavaKeyStore store;
        LogNull quiet;
        int n = 0;
        // Only accepted certificates are counted. A single refusal leaves n below kEntries and the
        // image empty, so a partial store is not measured as if it were whole.
        eachCertificate([&](Certificate *c) { n += store.addTrustedCertificate(c, "bench", quiet) ? 1 : 0; });
        if (n != kEntries)
            return DataBuffer();
        XString pw("changeit");
        DataBuffer out;
        store.jksToDb(pw, out, quiet);
        return out;
    }();
    return image;
}

// The XML both vault benchmarks load. The results of the imports are not looked at one by one: the
// vault's own count decides, and with any other count than kEntries the text stays empty.
StringBuffer &vaultXml()
{
    static StringBuffer xml = [] {
        CertMgr *vault = CertMgr::create();
        LogNull quiet;
        eachCertificate([&](Certificate *c) { vault->importCertificate(c, quiet); });
        XString text;
        if (vault->getNumCerts() == kEntries)
            vault->getXml(text, quiet);
        vault->release();
        return StringBuffer(text.getUtf8());
    }();
    return xml;
}

void BM_JksLoad1000(benchmark::State &state)
{
    LogNull quiet;
    XString pw("changeit");
    bool ok = true;
    for (auto _ : state) {
        ClsJavaKeyStore store;
        // ok stands last so that the load still runs after an earlier failure, while that failure
        // is kept until the check after the loop.
        ok = store.loadJksBinary(pw, jksImage(), quiet) && store.get_NumTrustedCerts() == kEntries && ok;
    }
    benchcheck::check(state, ok, "every load read 1,000 entries");
}
BENCHMARK(BM_JksLoad1000)->Unit(benchmark::kMillisecond);

// Written as loaded: the same size every time, and the first image loads back whole.
void BM_JksSave1000(benchmark::State &state)
{
    LogNull quiet;
    XString pw("changeit");
    ClsJavaKeyStore store, back;
    DataBuffer first;
    // A round trip before timing: the image is loaded, written to first, and first is loaded into
    // a second store, whose entry count is the proof.
    const bool ok = store.loadJksBinary(pw, jksImage(), quiet) && store.jksToDb(pw, first, quiet) &&
                    back.loadJksBinary(pw, first, quiet) && back.get_NumTrustedCerts() == kEntries;
    if (!benchcheck::check(state, ok, "the written key store loads back with 1,000 entries"))
        return;
    for (auto _ : state) {
        DataBuffer out;
        // Only the length is compared inside the loop, which costs next to nothing; the round trip
        // above has already covered the content.
        if (!benchcheck::check(state, store.jksToDb(pw, out, quiet) && out.getSize() == first.getSize(),
                               "every write is the same size"))
            break;
    }
}
BENCHMARK(BM_JksSave1000)->Unit(benchmark::kMillisecond);

void BM_VaultLoad1000(benchmark::State &state)
{
    LogNull quiet;
    bool ok = true;
    for (auto _ : state) {
        // Creating and releasing the vault belongs to each iteration, so its teardown is timed
        // with the load.
        CertMgr *vault = CertMgr::create();
        ok = vault->loadXml(vaultXml(), quiet) && vault->getNumCerts() == kEntries && ok;
        vault->release();
    }
    benchcheck::check(state, ok, "every load found 1,000 certificates");
}
BENCHMARK(BM_VaultLoad1000)->Unit(benchmark::kMillisecond);

// Written as loaded: the same text every time, and the first loads back whole.
void BM_VaultSave1000(benchmark::State &state)
{
    LogNull quiet;
    // create() is matched by one release() without an addRef, unlike the certificates in
    // eachCertificate.
    CertMgr *vault = CertMgr::create(), *back = CertMgr::create();
    XString first;
    const bool ok = vault->loadXml(vaultXml(), quiet) && vault->getXml(first, quiet) &&
                    back->loadXml(StringBuffer(first.getUtf8()), quiet) && back->getNumCerts() == kEntries;
    // The second vault serves only the round-trip check and goes before timing. The first is
    // released after the branch, so it is let go whether the check passed or not.
    back->release();
    if (benchcheck::check(state, ok, "the written vault loads back with 1,000 certificates")) {
        for (auto _ : state) {
            XString out;
            if (!benchcheck::check(state, vault->getXml(out, quiet) && out.getSizeUtf8() == first.getSizeUtf8(),
                                   "every write is the same size"))
                break;
        }
    }
    vault->release();
}
BENCHMARK(BM_VaultSave1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHCHECK_MAIN();
