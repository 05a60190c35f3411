// The read-until-match operations that deliver into a stream object.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/ClsStream.h"
#include "os/io/IoParams.h"
#include "os/io/ProgressBridge.h"
#include "os/io/ReadUntilMatchSrc.h"

bool ReadUntilMatchSrc::readNToStream(ReadUntilMatchSrc &src, uint64_t n, ClsStream &stream, uint32_t chunk,
                                      uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    DataBufferView *view = pendingView(src, "No buffer for reading N bytes.", log);
    if (!view)
        return false;
    if (const uint32_t k = view->getViewSize()) {
        if (n < k) {
            const bool ok = stream.writeToSink(view->getViewData(), uint32_t(n), params, log);
            view->addToViewIdx(uint32_t(n));
            progressConsumeNoAbort(params.m_progressMonitor, n, log);
            return ok;
        }
        const bool ok = stream.writeToSink(view->getViewData(), k, params, log);
        view->clear();
        n -= k;
        if (n == 0) {
            progressConsumeNoAbort(params.m_progressMonitor, k, log);
            return ok;
        }
        if (!ok)
            return false;
    }
    const uint32_t wait = mapWait(waitMs);
    DataBuffer buf;
    while (n > 0) {
        buf.clearData();
        const bool received = src.receiveMoreBytes(buf, chunk, wait, params, log);
        uint32_t got = buf.getSize();
        if (got == 0) {
            if (received)
                log.logError("num bytes received = 0");
            break;
        }
        // Bytes beyond the count go back to the pending view, also after the source's last receive.
        if (got > n) {
            view->append(buf.getData() + n, uint32_t(got - n));
            got = uint32_t(n);
        }
        if (!stream.writeToSink(buf.getData(), got, params, log))
            return false;
        n -= got;
        if (!received)
            break;
    }
    return n == 0;
}

bool ReadUntilMatchSrc::readToEndToStream(ReadUntilMatchSrc &src, ClsStream &stream, uint32_t chunk, uint32_t waitMs,
                                          _zdIoParams &params, LogBase &log)
{
    DataBufferView *view = pendingView(src, "No buffer for reading stream to end.", log);
    if (!view)
        return false;
    const uint32_t k = view->getViewSize();
    const bool ok = k == 0 || stream.writeToSink(view->getViewData(), k, params, log);
    view->clear();
    if (!ok)
        return false;
    const uint32_t wait = mapWait(waitMs);
    DataBuffer buf;
    for (;;) {
        buf.clearData();
        const bool received = src.receiveMoreBytes(buf, chunk, wait, params, log);
        // The last receive of a source that ends may still bring bytes.
        if (buf.getSize() && !stream.writeToSink(buf.getData(), buf.getSize(), params, log))
            return false;
        if (!received)
            break;
        if (buf.getSize() == 0)
            return true;
    }
    // A source that closed is a normal end; an abort or a time-out is not.
    return !params.abortCheck(log) && !params.isTimedOut();
}
