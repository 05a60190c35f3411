/*
 * Samples the heap in use from a background thread, pausing 200 microseconds between samples, and
 * keeps the largest rise over the level read at construction. The byte count comes from the
 * sanitizer runtime in sanitizer builds, otherwise from mallinfo2.
 */
#include "tests/support/HeapWatch.h"

#include <chrono>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZD_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZD_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef ZD_HEAP_FROM_SANITIZER
// The sanitizer runtime's own count (its header does not ship with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace zdtest {

size_t heapInUse()
{
#ifdef ZD_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

HeapWatch::HeapWatch() : m_base(heapInUse())
{
    m_thread = std::thread([this] {
        while (!m_stop.load()) {
            const size_t now = heapInUse();
            // Testing now > m_base first keeps the unsigned difference from wrapping: with a base
            // of 100, a sample of 90 is skipped.
            if (now > m_base && now - m_base > m_peak.load())
                m_peak.store(now - m_base);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
}

// Joins the thread, since destroying a joinable std::thread terminates the process; after an
// earlier peakGrowth there is nothing left to join.
HeapWatch::~HeapWatch() { peakGrowth(); }

size_t HeapWatch::peakGrowth()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    return m_peak.load();
}

} // namespace zdtest
