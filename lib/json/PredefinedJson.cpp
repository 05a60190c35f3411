#include "json/PredefinedJson.h"

#include <atomic>

#include "core/containers/ZdHashMap.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/platform/Psdk.h"

namespace {

constexpr int kUninitialised = 0;
constexpr int kInitialising = 1;
constexpr int kInitialised = 2;

std::atomic<bool> s_shutDown{false};
std::atomic<int> s_state{kUninitialised};
ZandrelCritSec *s_lock = nullptr;
_zdHashMap *s_map = nullptr;

} // namespace

void PredefinedJson::initialize()
{
    if (s_shutDown.load(std::memory_order_acquire))
        return;
    int state = kUninitialised;
    if (!s_state.compare_exchange_strong(state, kInitialising, std::memory_order_acq_rel)) {
        for (int i = 0; i < 201 && s_state.load(std::memory_order_acquire) == kInitialising; ++i)
            PsdkWin32::sleepMs(5);
        return;
    }
    s_lock = ZandrelCritSec::createNew();
    if (!s_lock)
        return; // stays initialising: the registry is unavailable for good
    s_lock->enter();
    s_map = _zdHashMap::createNew(521);
    s_lock->leave();
    s_state.store(kInitialised, std::memory_order_release);
}

bool PredefinedJson::getPredefined(const char *name, StringBuffer &out)
{
    out.clear();
    initialize();
    if (s_shutDown.load(std::memory_order_acquire) || s_state.load(std::memory_order_acquire) != kInitialised)
        return false;
    CritSecExitor lock(s_lock);
    return s_map && s_map->lookupStr(name, out);
}

bool PredefinedJson::definePredefined(const char *name, const char *text)
{
    initialize();
    if (s_shutDown.load(std::memory_order_acquire) || s_state.load(std::memory_order_acquire) != kInitialised)
        return false;
    CritSecExitor lock(s_lock);
    return s_map && s_map->insertStr(name, text);
}

void PredefinedJson::cleanup()
{
    if (s_shutDown.load(std::memory_order_acquire) || s_state.load(std::memory_order_acquire) != kInitialised)
        return;
    s_shutDown.store(true, std::memory_order_release);
    s_lock->enter();
    delete s_map;
    s_map = nullptr;
    s_lock->leave();
    delete s_lock;
    s_lock = nullptr;
}
