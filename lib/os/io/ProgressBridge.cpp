#include "os/io/ProgressBridge.h"

#include "core/log/LogBase.h"

#if __has_include("core/ProgressMonitor.h")
#include "core/progress/ProgressMonitor.h"
#define ZD_HAVE_PROGRESS_MONITOR 1
#endif

bool progressConsume(ProgressMonitor *pm, uint64_t amount, LogBase &log)
{
#ifdef ZD_HAVE_PROGRESS_MONITOR
    return pm && pm->consumeProgress(amount, log);
#else
    (void)pm, (void)amount, (void)log;
    return false;
#endif
}

void progressConsumeNoAbort(ProgressMonitor *pm, uint64_t amount, LogBase &log)
{
#ifdef ZD_HAVE_PROGRESS_MONITOR
    if (pm)
        pm->consumeProgressNoAbort(amount, log);
#else
    (void)pm, (void)amount, (void)log;
#endif
}

bool progressAbortCheck(ProgressMonitor *pm, LogBase &log)
{
#ifdef ZD_HAVE_PROGRESS_MONITOR
    return pm && pm->abortCheck(log);
#else
    (void)pm, (void)log;
    return false;
#endif
}

bool progressIsAborted(ProgressMonitor *pm, LogBase &log)
{
#ifdef ZD_HAVE_PROGRESS_MONITOR
    return pm && pm->isAborted(log);
#else
    (void)pm, (void)log;
    return false;
#endif
}
