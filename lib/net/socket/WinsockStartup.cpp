#include "net/socket/WinsockStartup.h"

#include <atomic>

#include "core/log/LogBase.h"

namespace {
std::atomic<bool> g_startupPending{true};
std::atomic<bool> g_addressInfoAvailable{true};
} // namespace

bool startWinsock(LogBase &log)
{
    g_startupPending.store(false, std::memory_order_release);
    return loadWinsockEntryPoints(log);
}

bool ensureWinsockStarted()
{
    if (!g_startupPending.load(std::memory_order_acquire))
        return true;
    LogNull log;
    return startWinsock(log);
}

bool loadWinsockEntryPoints(LogBase &) { return true; }

namespace WinsockStartup {
bool addressInfoAvailable() { return g_addressInfoAvailable.load(std::memory_order_acquire); }
void setAddressInfoAvailable(bool available) { g_addressInfoAvailable.store(available, std::memory_order_release); }
} // namespace WinsockStartup
