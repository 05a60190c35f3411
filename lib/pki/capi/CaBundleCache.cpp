#include "pki/capi/CaBundleCache.h"

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_set>

#include "pki/capi/Crypt32.h"
#include "platform/cryptoapi/CryptoStorage.h"

namespace capi {

namespace {

namespace storage = cryptoapi::storage;
using Clock = std::chrono::steady_clock;
constexpr auto kRecheck = std::chrono::seconds(1);

HCERTSTORE loadBundle()
{
    HCERTSTORE s = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (!s)
        return nullptr;
    const std::shared_ptr<CapiStore> store = storeOf(s);
    if (!store)
        return nullptr;
    std::lock_guard<std::mutex> guard(store->lock);
    for (const std::string &der : storage::caBundleCertificates())
        if (CapiCert *c = newCert(reinterpret_cast<const unsigned char *>(der.data()), uint32_t(der.size()))) {
            c->ctx.hCertStore = s;
            store->certs.push_back(c);
        }
    store->kind = StoreKind::System;
    store->readOnly = true;
    return s;
}

struct Cache {
    std::mutex lock;
    HCERTSTORE store = nullptr; // one reference held here
    std::unordered_set<std::string> ders; // the store's certificates
    storage::FileStamp stamp;
    Clock::time_point checked;
};

Cache &cache()
{
    static Cache *c = new Cache(); // never destroyed: stores may close after static destruction
    return *c;
}

// The cache brought up to date; false without memory for a new load.
bool refresh(Cache &c)
{
    const Clock::time_point now = Clock::now();
    // A new path is seen at once; the same file is looked at once a second at most.
    if (c.store && storage::caBundlePath() == c.stamp.path && now - c.checked < kRecheck)
        return true;
    c.checked = now;
    storage::FileStamp stamp = storage::caBundleStamp();
    if (c.store && stamp == c.stamp)
        return true;
    // Stamped before reading: a change while it is read shows at the next look.
    HCERTSTORE fresh = loadBundle();
    if (!fresh)
        return false;
    if (c.store)
        CertCloseStore(c.store, 0);
    c.store = fresh;
    c.ders.clear();
    for (const CapiCert *cert : storeOf(fresh)->certs)
        c.ders.insert(cert->der);
    c.stamp = std::move(stamp);
    return true;
}

} // namespace

HCERTSTORE sharedCaBundle()
{
    Cache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return refresh(c) ? CertDuplicateStore(c.store) : nullptr;
}

bool caBundleHolds(const unsigned char *der, uint32_t n)
{
    Cache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return refresh(c) && c.ders.count(std::string(reinterpret_cast<const char *>(der), n)) > 0;
}

} // namespace capi
