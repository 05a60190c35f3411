#include "os/io/IoParams.h"

#include "core/log/LogBase.h"
#include "os/io/ProgressBridge.h"

bool _zdIoParams::abortCheck(LogBase &log)
{
    if (m_progressMonitor)
        return progressIsAborted(m_progressMonitor, log);
    return log.takeAbortRequest();
}
