// The peak resident memory a call adds, for the benchmarks' memory figures:
// freed heap is given back first, the kernel's high-water mark is restarted,
// and the peak during the call is read against the level before it.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace benchcheck {

// Resident memory in kB, peak ("VmHWM:") or current ("VmRSS:").
inline long memoryKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

// Restarts the peak at the current level.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Bytes of resident memory the call added at its peak over the level before it.
template <class Call> double peakAboveBytes(Call &&call)
{
    malloc_trim(0);
    const long before = memoryKb("VmRSS:");
    resetPeak();
    call();
    return double(memoryKb("VmHWM:") - before) * 1024.0;
}

} // namespace benchcheck
