/*
 * Serves the whole process from one ChaChaRng guarded by one lock. Drawing calls go through
 * generate, which registers the fork handlers, takes the lock, makes sure that the generator is
 * keyed and then fills the destination. Seeds are mixed in under the same lock. Finalisation is
 * permanent, and g_finalised repeats it as an atomic so that some callers can test it without the
 * lock.
 */
#include "crypto/rng/ZandrelRand.h"

#include <atomic>
#include <mutex>
#include <pthread.h>
#ifdef ZD_TEST_HOOKS
#include <algorithm>
#include <vector>
#endif

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/platform/ByteOrder.h"
#include "crypto/rng/ChaChaRng.h"
#include "text/coding/ClsEncode.h"
#include "text/coding/ContentCoding.h"

using zandrel::crypto::ChaChaRng;

namespace {

enum class State { Uninitialised, Ready, Finalised };

// Constant-initialised: the library has no dynamic global initialisers.
std::mutex g_lock;
ChaChaRng g_rng;
State g_state = State::Uninitialised;
std::atomic<uint32_t> g_uniqueId{1};
std::atomic<bool> g_finalised{false};
std::once_flag g_forkHandlers;

// The child of a fork must never repeat its parent's stream: the parent holds
// the lock across fork, and the child reseeds before it serves anything.
void beforeFork() { g_lock.lock(); }
void afterForkParent() { g_lock.unlock(); }
void afterForkChild()
{
    // Only the forking thread exists in the child, and it holds the lock from beforeFork. The
    // state stays Ready, so this flag is what makes the next request take new system entropy.
    g_rng.requireReseed();
    g_lock.unlock();
}

void registerForkHandlers()
{
    // Registered once only: a second set of handlers would lock g_lock twice on the next fork and
    // deadlock.
    std::call_once(g_forkHandlers, [] { pthread_atfork(beforeFork, afterForkParent, afterForkChild); });
}

// Callers hold the lock.
bool readyLocked(LogBase *log)
{
    if (g_state == State::Finalised) {
        if (log)
            log->logError("Random number generator already finalized.");
        return false;
    }
    if (g_state == State::Ready)
        return true;
    // A request for 0 bytes keys the generator without output. On failure the state stays
    // Uninitialised, so a later call tries again.
    if (!g_rng.generate(nullptr, 0)) {
        if (log)
            log->logError("No system entropy for the random number generator.");
        return false;
    }
    g_state = State::Ready;
    return true;
}

#ifdef ZD_TEST_HOOKS
std::vector<unsigned char> g_scripted;

// Callers hold the lock; moves scripted bytes into dest and returns how many.
uint32_t takeScripted(unsigned char *dest, uint32_t count)
{
    const uint32_t n = std::min<uint32_t>(count, uint32_t(g_scripted.size()));
    std::copy_n(g_scripted.begin(), n, dest);
    g_scripted.erase(g_scripted.begin(), g_scripted.begin() + n);
    return n;
}
#endif

bool generate(unsigned char *dest, uint32_t count)
{
    registerForkHandlers();
    std::lock_guard<std::mutex> guard(g_lock);
#ifdef ZD_TEST_HOOKS
    // Scripted bytes go first: with 3 queued and 10 asked for, the generator supplies 7. It must
    // be ready even when the script covers the whole request.
    const uint32_t scripted = takeScripted(dest, count);
    dest += scripted;
    count -= scripted;
#endif
    return readyLocked(nullptr) && g_rng.generate(dest, count);
}

} // namespace

bool ZandrelRand::initialize(LogBase &log)
{
    registerForkHandlers();
    std::lock_guard<std::mutex> guard(g_lock);
    return readyLocked(&log);
}

#ifdef ZD_TEST_HOOKS
void ZandrelRand::scriptBytesForTest(const unsigned char *bytes, uint32_t count)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_scripted.insert(g_scripted.end(), bytes, bytes + count);
}
#endif

bool ZandrelRand::checkInitialized()
{
    LogNull log;
    return initialize(log);
}

void ZandrelRand::finalize()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_rng.wipe();
    g_state = State::Finalised;
    g_finalised.store(true);
}

uint32_t ZandrelRand::randomUInt32()
{
    // The bytes are joined lowest first, so 01 02 00 00 gives 513. A result of 0 may be a genuine
    // draw, so it does not prove failure.
    unsigned char b[4];
    if (!generate(b, 4))
        return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool ZandrelRand::genRandomRaw(uint32_t count, unsigned char *dest)
{
    if (!dest)
        return false;
    if (count == 0)
        return true;
    return generate(dest, count);
}

bool ZandrelRand::genRandomBytes(uint32_t count, DataBuffer &out)
{
    if (count == 0)
        return true;
    // Bytes are written past the current end and become part of the buffer only at addToSize,
    // which is why a failure leaves its contents as they were.
    unsigned char *p = out.getAppendPtr(count);
    if (!p || !generate(p, count))
        return false;
    out.addToSize(count);
    return true;
}

bool ZandrelRand::genRandomBytesLogged(uint32_t count, DataBuffer &out, LogBase &log)
{
    if (genRandomBytes(count, out))
        return true;
    log.logError("Failed to generate random bytes.");
    return false;
}

bool ZandrelRand::genNonZeroRandomBytes(uint32_t count, DataBuffer &out, LogBase &log)
{
    if (g_finalised.load()) {
        log.logError("Already finalized.");
        return false;
    }
    if (!initialize(log)) {
        log.logError("Initialize failed.");
        return false;
    }
    if (count == 0)
        return true;
    unsigned char *p = out.getAppendPtr(count);
    if (!p || !generate(p, count))
        return false;
    // Each zero byte is drawn again, so every kept byte is uniform over 1..255.
    for (uint32_t i = 0; i < count; ++i) {
        // The limit applies to each position separately, so a source that keeps giving zeros ends
        // in an error instead of an endless loop.
        int tries = 0;
        while (p[i] == 0) {
            if (++tries > 1000 || !generate(p + i, 1)) {
                log.logError("Generated zeros instead of random bytes.");
                return false;
            }
        }
    }
    out.addToSize(count);
    return true;
}

uint32_t ZandrelRand::randomIntInRange(uint32_t low, uint32_t high)
{
    if (low == high)
        return low;
    unsigned char b[3];
    if (!generate(b, 3))
        return low;
    // The range is inclusive. For 10 to 19 the span is 10: r = 8388608 is half of 2^24 and gives
    // 10 + 5 = 15, and the largest r gives 19.
    uint32_t span = high - low + 1;
    uint32_t r = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
    uint32_t c = low + uint32_t(double(r) / 16777216.0 * double(span));
    if (c < low)
        c = low;
    if (c > high)
        c = high;
    return c;
}

uint32_t ZandrelRand::nextUniqueId()
{
    if (g_finalised.load())
        return 0;
    // fetch_add hands concurrent callers different values without the lock. Values start to repeat
    // once the 32-bit counter has wrapped.
    uint32_t v = g_uniqueId.fetch_add(1);
    while (v == 0) // the counter wrapped: 0 is never handed out
        v = g_uniqueId.fetch_add(1);
    return v;
}

bool ZandrelRand::reseedFromBytes(const unsigned char *bytes, uint32_t n)
{
    registerForkHandlers();
    std::lock_guard<std::mutex> guard(g_lock);
    if (!readyLocked(nullptr))
        return false;
    // False here can also mean that the bytes were mixed in but no fresh system entropy was
    // available.
    return g_rng.mix(bytes, n);
}

bool ZandrelRand::reseedFrom(const DataBuffer &seed) { return reseedFromBytes(seed.getData(), seed.getSize()); }

bool ZandrelRand::importEntropyBase64(const StringBuffer &text, LogBase &log)
{
    DataBuffer seed;
    seed.setSecure(true);
    // Text that fails to decode leaves the generator untouched.
    if (!ContentCoding::decodeBase64ToDb(text.getString(), text.getSize(), seed)) {
        log.logError("Failed to import base64 entropy for R250");
        return false;
    }
    return reseedFrom(seed);
}

bool ZandrelRand::exportEntropyBase64(StringBuffer &out, LogBase &)
{
    out.clear();
    unsigned char b[32];
    // These are newly drawn output bytes, not the generator's key, so importing them elsewhere
    // does not reproduce this stream.
    if (!genRandomRaw(sizeof b, b))
        return false;
    bool ok = ContentCoding().encodeBase64NoCrlf(b, sizeof b, out);
    zandrel::crypto::secureZero(b, sizeof b);
    return ok;
}

bool ZandrelRand::genRandomEncoded(uint32_t count, const char *encoding, StringBuffer &out)
{
    DataBuffer bytes;
    // Drawn before any encoding, so a failure of the source leaves out unchanged.
    if (!genRandomBytes(count, bytes))
        return false;
    _clsEncode enc;
    enc.setEncodingMode(_clsEncode::encodingModeFromName(encoding));
    XString text;
    LogNull log;
    return enc.encodeBinary(bytes, text, false, log) && out.append(text.getUtf8());
}
