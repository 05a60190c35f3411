// The frame of one method call of the stream class: the stream buffer it
// holds, its progress monitor and parameters, and its side log.
#pragma once

#include "core/log/ZdLogger.h"
#include "core/objects/ClsBase.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "os/io/IoParams.h"
#include "os/io/StreamBuf.h"

namespace streamcall {

// A buffer held for one call, released at its end.
struct BufUse {
    explicit BufUse(_zdStreamBuf *b) : buf(b) {}
    ~BufUse() { _zdStreamBufHolder::releaseBuf(buf); }
    _zdStreamBuf *buf;
};

// The monitor and parameters of one read or write method.
struct CallParams {
    CallParams(ClsBase &obj, ProgressEvent *event)
        : holder(event, uint32_t(obj.get_HeartbeatIntervalMs()), uint32_t(obj.get_PercentScale()), 0),
          params(holder.getPm())
    {
    }
    ProgressMonitorHolder holder;
    _zdIoParams params;
};

// The side log starts a method: cleared, a context named after it, the version.
struct SideMethod {
    SideMethod(ClsBase &obj, _zdLogger &side, const char *name) : log(side)
    {
        side.clearLog();
        obj.enterMethodWithLog(name, side);
    }
    ~SideMethod() { log.leaveContext(); }
    _zdLogger &log;
};

} // namespace streamcall
