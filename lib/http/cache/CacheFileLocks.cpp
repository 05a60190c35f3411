// The process-wide set of locked cache paths. Locks are taken by polling so
// that the set's own lock is never held across file work or a wait.
#include <mutex>
#include <set>
#include <string>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "http/cache/ClsCache.h"

namespace {

struct LockSet {
    std::mutex guard;
    std::set<std::string> keys;
};

std::mutex g_lifecycle;
LockSet *g_locks = nullptr;
bool g_finalized = false;

// The live set, created on first use; null after clean-up (with the message logged).
LockSet *lockSet(LogBase &log)
{
    std::lock_guard<std::mutex> hold(g_lifecycle);
    if (g_finalized) {
        log.logError("Cannot lock cache file -- already finalized.");
        return nullptr;
    }
    if (!g_locks)
        g_locks = new (std::nothrow) LockSet();
    if (!g_locks)
        log.logError("Cache file locking initialization failed.");
    return g_locks;
}

} // namespace

void ClsCache::initFileLocking()
{
    LogNull log;
    lockSet(log);
}

void ClsCache::cleanupFileLocking()
{
    std::lock_guard<std::mutex> hold(g_lifecycle);
    g_finalized = true;
    delete g_locks;
    g_locks = nullptr;
}

bool ClsCache::lockCacheFile(const char *key, LogBase &log)
{
    LockSet *set = lockSet(log);
    if (!set || !key)
        return false;
    for (int waits = 0;; ++waits) {
        {
            std::lock_guard<std::mutex> hold(set->guard);
            if (set->keys.insert(key).second)
                return true;
        }
        if (waits == 100)
            break;
        PsdkWin32::sleepMs(50);
    }
    log.logError("Cache file locked.");
    log.logData("cacheFilePath", key);
    return false;
}

bool ClsCache::unlockCacheFile(const char *key, LogBase &log)
{
    LockSet *set = lockSet(log);
    if (!set || !key)
        return false;
    std::lock_guard<std::mutex> hold(set->guard);
    set->keys.erase(key);
    return true;
}
