/*
 * Reads system entropy through getrandom, looping until the whole count is filled. getEntropy
 * checks its signed count and adds a log context before handing over to fill.
 */
#include "crypto/rng/Entropy.h"

#include <atomic>
#include <cerrno>
#include <sys/random.h>

#include "core/log/LogBase.h"

namespace {

std::atomic<bool> g_unavailable{false};

} // namespace

void _zdEntropy::simulateUnavailable(bool unavailable) { g_unavailable.store(unavailable); }

bool _zdEntropy::fill(unsigned char *dest, uint32_t count)
{
    if (!dest)
        return false;
    if (g_unavailable.load())
        return false;
    // getrandom may return fewer bytes than asked for, so the loop continues after what was
    // written. A count of 0 succeeds without a call.
    while (count) {
        // Blocks only until the kernel's pool is first initialised after boot.
        ssize_t n = getrandom(dest, count, 0);
        if (n < 0) {
            // A signal interrupted the call before it gave any bytes, so the same request is
            // repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        dest += n;
        count -= uint32_t(n);
    }
    return true;
}

bool _zdEntropy::getEntropy(int32_t count, bool, unsigned char *dest, LogBase &log)
{
    // A negative count must stop here: -1 would become 4294967295 in the cast below.
    if (count < 0 || !dest)
        return false;
    LogContextExitor ctx(log, "getEntropy");
    return fill(dest, uint32_t(count));
}
