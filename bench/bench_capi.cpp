// Searches of a 500-certificate system store of the CryptoAPI stand-in: by
// common name, subject key identifier and serial number, first with the open
// of the store (every file read and parsed) and then on the open store.
// There is no peer with the same search; the target is a search on the open
// store under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/capi/CertificateStore.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/MsCertificate.h"

namespace {

constexpr int kCerts = 500;

struct Text : XString {
    explicit Text(const char *utf8) { appendUtf8(utf8); }
};

// A crypto folder whose user MY store holds kCerts certificates of one key,
// CN=Cert0 ... CN=Cert499, serials 1000 ... 1499; made once per run in the
// scratch folder. ok is false when openssl or the store failed.
struct StoreFolder {
    const std::string dir = benchcheck::scratchDir();
    std::string lastSkiBase64;
    bool ok = false;
    StoreFolder()
    {
        ::setenv("ZANDREL_CRYPTO_DIR", (dir + "/crypto").c_str(), 1);
        ::setenv("ZANDREL_CA_BUNDLE", "", 1);
        const std::string script =
            "cd '" + dir + "' && openssl genrsa -out k.pem 1024 2>/dev/null && for i in $(seq 0 " +
            std::to_string(kCerts - 1) +
            "); do openssl req -x509 -key k.pem -subj \"/CN=Cert$i/O=Bench\" -set_serial $((1000 + i)) -days 30 "
            "-addext \"subjectKeyIdentifier=$(printf '%040x' $i)\" -outform DER -out c$i.der 2>/dev/null || exit 1; done";
        if (std::system(script.c_str()) != 0) {
            std::fprintf(stderr, "openssl could not make the certificates\n");
            return;
        }
        const std::wstring my = L"MY";
        capi::HCERTSTORE s = capi::CertOpenStore(capi::CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                                 capi::CERT_SYSTEM_STORE_CURRENT_USER, my.c_str());
        int added = 0;
        for (int i = 0; s && i < kCerts; ++i) {
            DataBuffer der;
            LogNull log;
            added += der.loadFile((dir + "/c" + std::to_string(i) + ".der").c_str(), &log) &&
                     capi::CertAddEncodedCertificateToStore(s, 1, der.getData(), der.getSize(),
                                                            capi::CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        }
        if (s)
            capi::CertCloseStore(s, 0);
        ok = added == kCerts;
        char hex[41];
        std::snprintf(hex, sizeof hex, "%040x", kCerts - 1);
        DataBuffer ski;
        ski.appendEncoded(hex, "hex");
        StringBuffer b64;
        ski.encodeDb("base64", b64);
        lastSkiBase64 = b64.getString();
    }
};

StoreFolder &folder()
{
    static StoreFolder f;
    return f;
}

// The certificate sought sits wherever the thumbprint order puts it; each search walks until it.
MsCertificate *search(CertificateStore &s, int kind, LogBase &log)
{
    static Text cn("Cert499");
    switch (kind) {
    case 0:
        return s.findByCommonName(cn, log);
    case 1:
        return s.findCertBySubjectKeyId(folder().lastSkiBase64.c_str(), false, log);
    default: {
        char serial[16];
        std::snprintf(serial, sizeof serial, "%04x", 1000 + kCerts - 1);
        return s.findBySerialNumber(serial);
    }
    }
}

bool storeReady(benchmark::State &state)
{
    return benchcheck::check(state, folder().ok, "the store of 500 certificates could not be made");
}

void BM_StoreSearch_FirstOpen(benchmark::State &state)
{
    if (!storeReady(state))
        return;
    LogNull log;
    for (auto _ : state) {
        std::unique_ptr<CertificateStore> s(CertificateStore::openUserMyStore(true, log));
        std::unique_ptr<MsCertificate> found(s ? search(*s, int(state.range(0)), log) : nullptr);
        if (!benchcheck::check(state, found != nullptr, "the certificate was not found"))
            break;
    }
}

void BM_StoreSearch_Open(benchmark::State &state)
{
    if (!storeReady(state))
        return;
    LogNull log;
    std::unique_ptr<CertificateStore> s(CertificateStore::openUserMyStore(true, log));
    if (!benchcheck::check(state, s != nullptr, "the store did not open"))
        return;
    for (auto _ : state) {
        std::unique_ptr<MsCertificate> found(search(*s, int(state.range(0)), log));
        if (!benchcheck::check(state, found != nullptr, "the certificate was not found"))
            break;
    }
}

} // namespace

// Argument: 0 common name, 1 subject key identifier, 2 serial number.
BENCHMARK(BM_StoreSearch_FirstOpen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSearch_Open)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHCHECK_MAIN()
