// The heap a call holds at its worst: a sampling thread notes the largest
// growth of the bytes in use over the level when the watch started. Samples
// can miss a short peak, never invent one, so a growth above a ceiling is a
// real fault.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace zdtest {

// Bytes of heap in use by the process.
size_t heapInUse();

class HeapWatch {
public:
    HeapWatch();
    ~HeapWatch();
    HeapWatch(const HeapWatch &) = delete;
    HeapWatch &operator=(const HeapWatch &) = delete;

    // Stops sampling; the largest growth seen.
    size_t peakGrowth();

private:
    size_t m_base;
    std::atomic<size_t> m_peak{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace zdtest
