/*
 * Keeps the results of earlier lookups in two hash maps, a current and an older one, guarded by
 * one mutex. Inserts go to the current map; once that is full it becomes the older one and the
 * previous older map is deleted, which bounds the store without evicting single entries. A lookup
 * tries both maps and removes an entry it finds expired. The maps are created on first use, and
 * after shutdown inserts are ignored and lookups miss.
 */
#include "net/socket/DnsCache.h"

#include <atomic>
#include <mutex>
#include <new>

#include "core/containers/ZdHashMap.h"
#include "net/socket/SocketSys.h"

namespace {

// The lock guards both maps and the insert count. The flags and the ttl are atomic because they
// are also read or set without it.
struct CacheState {
    std::atomic<bool> finalized{false};
    std::atomic<bool> initialized{false};
    std::atomic<bool> enabled{false};
    std::atomic<uint32_t> ttl{0};
    std::mutex lock;
    _zdHashMap *current = nullptr;
    _zdHashMap *older = nullptr;
    int32_t inserts = 0;
};

// Never destroyed: lookups may run on threads that outlive static destruction.
CacheState &state()
{
    static CacheState *s = new CacheState();
    return *s;
}

constexpr uint32_t kBuckets = 1000;

void dropGenerations(CacheState &s)
{
    delete s.current;
    delete s.older;
    s.current = s.older = nullptr;
    s.inserts = 0;
}

bool isFresh(const DnsCacheRecord &r, uint32_t ttl)
{
    if (ttl == 0)
        return true;
    const uint32_t now = SocketSys::tickCount();
    // A timestamp ahead of now, as after a wrap of the tick count, counts as expired; otherwise
    // the unsigned subtraction would give a meaningless age.
    return r.m_timestamp <= now && now - r.m_timestamp <= ttl;
}

} // namespace

void DnsCache::setEnabled(bool enabled) { state().enabled.store(enabled); }
void DnsCache::setTimeToLive(uint32_t ms) { state().ttl.store(ms); }

void DnsCache::ensureInitialized()
{
    CacheState &s = state();
    if (s.finalized.load() || s.initialized.load())
        return;
    std::lock_guard<std::mutex> g(s.lock);
    // Another thread may have created the map while this one waited for the lock; creating it
    // again would leak the first.
    if (s.initialized.load())
        return;
    s.current = _zdHashMap::createNew(kBuckets);
    s.inserts = 0;
    s.initialized.store(true);
}

bool DnsCache::isAvailable()
{
    ensureInitialized();
    return !state().finalized.load();
}

void DnsCache::insert(const StringBuffer &host, const char *addressText)
{
    CacheState &s = state();
    if (!s.enabled.load() || s.finalized.load())
        return;
    ensureInitialized();
    std::lock_guard<std::mutex> g(s.lock);
    // shutdown may have run while this thread waited, and a map created now would outlive it.
    if (s.finalized.load())
        return;
    // clear leaves the maps null although initialized stays true, so the first insert after it
    // creates a new one.
    if (!s.current) {
        s.inserts = 0;
        if (!(s.current = _zdHashMap::createNew(kBuckets)))
            return;
    }
    // An empty host forces a rotation and stores nothing. Otherwise the rotation comes when the
    // count has reached 800, so entries survive one rotation and go with the second.
    if (host.isEmpty() || s.inserts >= kGenerationSize) {
        _zdHashMap *fresh = _zdHashMap::createNew(kBuckets);
        if (!fresh)
            return;
        delete s.older;
        s.older = s.current;
        s.current = fresh;
        s.inserts = 0;
    }
    if (host.isEmpty() || !addressText)
        return;
    DnsCacheRecord *r = new (std::nothrow) DnsCacheRecord();
    if (!r)
        return;
    r->m_timestamp = SocketSys::tickCount();
    r->m_address.setString(addressText);
    if (!s.current->insertSb(host, r)) {
        delete r;
        return;
    }
    ++s.inserts;
}

bool DnsCache::lookup(const StringBuffer &host, StringBuffer &addressText)
{
    addressText.clear();
    CacheState &s = state();
    if (!s.enabled.load() || !isAvailable())
        return false;
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.current)
        return false;
    _zdHashMap *where = s.current;
    auto *r = static_cast<DnsCacheRecord *>(where->lookupSb(host));
    // A hit in the older map is not moved to the current one, so it disappears at the next
    // rotation unless it is inserted again.
    if (!r && s.older) {
        where = s.older;
        r = static_cast<DnsCacheRecord *>(where->lookupSb(host));
    }
    if (!r)
        return false;
    if (isFresh(*r, s.ttl.load())) {
        addressText.setSb(r->m_address);
        return true;
    }
    where->removeSb(host);
    // The count covers the current map alone, so a removal from the older one leaves it as it is.
    if (where == s.current && s.inserts > 0)
        --s.inserts;
    return false;
}

void DnsCache::clear()
{
    CacheState &s = state();
    if (s.finalized.load())
        return;
    ensureInitialized();
    std::lock_guard<std::mutex> g(s.lock);
    dropGenerations(s);
}

void DnsCache::shutdown()
{
    CacheState &s = state();
    // The exchange lets one caller do the cleanup. Setting the flag before taking the lock makes
    // an insert that gets the lock later give up.
    if (s.finalized.exchange(true))
        return;
    std::lock_guard<std::mutex> g(s.lock);
    dropGenerations(s);
}
