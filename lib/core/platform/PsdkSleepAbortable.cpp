// The abortable sleep of the platform layer: slices of at most 50 ms with an
// abort check after each, so an abort is seen within 50 ms.
#include "core/progress/ProgressMonitor.h"
#include "core/platform/Psdk.h"

void PsdkWin32::sleepAbortable(int32_t ms, ProgressMonitor *monitor, LogBase &log)
{
    if (!monitor) {
        if (ms > 0)
            sleepMs(uint32_t(ms));
        return;
    }
    for (int32_t left = ms; left > 0; left -= 50) {
        sleepMs(uint32_t(left < 50 ? left : 50));
        if (monitor->abortCheck(log))
            return;
    }
}
