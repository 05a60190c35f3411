// The exchange milestones fired on the application's event sink, when it has one.
#pragma once

#include "core/progress/ProgressEvent.h"
#include "core/progress/ProgressMonitor.h"

namespace httpevents {

inline ProgressEvent *sinkOf(ProgressMonitor *pm) { return pm ? pm->getEventSink() : nullptr; }
inline void beginSend(ProgressMonitor *pm)
{
    if (ProgressEvent *s = sinkOf(pm))
        s->beginSend();
}
inline void endSend(ProgressMonitor *pm, bool ok)
{
    if (ProgressEvent *s = sinkOf(pm))
        s->endSend(ok);
}
inline void beginReceive(ProgressMonitor *pm)
{
    if (ProgressEvent *s = sinkOf(pm))
        s->beginReceive();
}
inline void endReceive(ProgressMonitor *pm, bool ok)
{
    if (ProgressEvent *s = sinkOf(pm))
        s->endReceive(ok);
}
inline void info(ProgressMonitor *pm, const char *name, const char *value)
{
    if (pm)
        pm->progressInfo(name, value);
}

} // namespace httpevents
