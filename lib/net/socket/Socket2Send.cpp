// Sending on a Socket2: the basic send, the retried and logged forms, and
// streaming a source (plain or zlib-compressed) into the connection.
#include <cstdio>

#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "compress/ZandrelDeflate.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocketSys.h"
#include "os/io/BufferedOutput.h"

namespace {
constexpr uint32_t kRetryBelowMs = 1500;
// Stream writes go out in the socket's largest send: in pieces of 4096 bytes a
// 1 GiB upload measured up to 1.9 times curl's time, in these pieces 1.4 times.
constexpr uint32_t kWritePiece = ZandrelSocket::kMaxSendChunk;

void logPartial(uint32_t sent, uint32_t count, LogBase &log)
{
    log.logError("Timeout after partial send.");
    log.logDataUint32("numBytesSent", sent);
    log.logDataUint32("numBytesUnsent", count - sent);
}
} // namespace

bool Socket2::abortedAfterSend(SocketParams &sp, const char *text, LogBase &log)
{
    if (!sp.m_progressMonitor || !sp.m_progressMonitor->abortCheck(log))
        return false;
    log.logError(text);
    return true;
}

bool Socket2::sendRouted(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, bool noWait,
                         uint32_t timeoutMs, uint32_t &sent, LogBase &log, SocketParams &sp, const char *abortText)
{
    sent = 0;
    const Route r = routeC();
    if (r == Route::SshChannel)
        return sshSend(bytes, count, chunkSize, noWait, timeoutMs, sent, sp, log) && !abortedAfterSend(sp, abortText, log);
    bool ok;
    {
        CritSecExitor lock(m_sendLock);
        ok = r == Route::Tls ? tlsSend(bytes, count, noWait, timeoutMs, sent, sp, log)
                             : m_plain.sockSend(bytes, count, chunkSize, noWait, timeoutMs, sent, log, sp);
    }
    return ok && !abortedAfterSend(sp, abortText, log);
}

bool Socket2::sendBytes2(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, bool noWait,
                         uint32_t timeoutMs, uint32_t &sent, LogBase &log, SocketParams &sp)
{
    return sendRouted(bytes, count, chunkSize, noWait, timeoutMs, sent, log, sp,
                      "Socket SendBytes2 aborted by application.");
}

bool Socket2::sendDb(const DataBuffer &db, uint32_t chunkSize, bool noWait, uint32_t timeoutMs, uint32_t &sent,
                     LogBase &log, SocketParams &sp)
{
    sent = 0;
    return !db.isEmpty() && sendRouted(db.getData(), db.getSize(), chunkSize, noWait, timeoutMs, sent, log, sp,
                                       "Socket SendBytes aborted by application.");
}

bool Socket2::sendString2(const StringBuffer &text, uint32_t chunkSize, uint32_t timeoutMs, uint32_t &sent,
                          LogBase &log, SocketParams &sp)
{
    return sendRouted(reinterpret_cast<const unsigned char *>(text.getString()), text.getSize(), chunkSize, false,
                      timeoutMs, sent, log, sp, "Socket SendString aborted by application.");
}

bool Socket2::sendString(const StringBuffer &text, uint32_t chunkSize, uint32_t timeoutMs, LogBase &log,
                         SocketParams &sp)
{
    uint32_t sent = 0;
    return sendString2(text, chunkSize, timeoutMs, sent, log, sp);
}

bool Socket2::sendRest(const unsigned char *bytes, uint32_t count, uint32_t sent, uint32_t chunkSize,
                       uint32_t timeoutMs, LogBase &log, SocketParams &sp)
{
    uint32_t more = 0;
    return sendBytes2(bytes + sent, count - sent, chunkSize, false, timeoutMs, more, log, sp);
}

bool Socket2::writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
{
    SocketParamsOf of(params);
    SocketParams &sp = of.get();
    uint32_t sent = 0;
    if (sendBytes2(bytes, count, kWritePiece, false, m_idleTimeoutMs, sent, log, sp))
        return true;
    // A stalled partial send on a short idle limit gets one more try.
    if (sent > 0 && sp.isTimeoutOnly() && m_idleTimeoutMs != 0 && m_idleTimeoutMs < kRetryBelowMs && sent < count)
        return sendRest(bytes, count, sent, kWritePiece, m_idleTimeoutMs, log, sp);
    return false;
}

bool Socket2::sendBytesMinTimeout(const unsigned char *bytes, uint32_t count, uint32_t timeoutMs, LogBase &log,
                                  SocketParams &sp)
{
    if (timeoutMs >= 1 && timeoutMs < 3000)
        timeoutMs = 3000;
    uint32_t sent = 0;
    return sendBytes2(bytes, count, 2048, false, timeoutMs, sent, log, sp);
}

bool Socket2::sendBytesLogPartial(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, uint32_t timeoutMs,
                                  LogBase &log, SocketParams &sp)
{
    uint32_t sent = 0;
    if (sendBytes2(bytes, count, chunkSize, false, timeoutMs, sent, log, sp))
        return true;
    if (sent > 0 && sent < count && sp.isTimeoutOnly())
        logPartial(sent, count, log);
    return false;
}

bool Socket2::sendOnSocketFromSource(DataSource &source, uint32_t chunkSize, uint32_t timeoutMs, LogBase &log,
                                     SocketParams &sp, PerformanceMon *perfMon, bool reportProgress,
                                     uint32_t &bytesPerSec, uint64_t &totalSent, int64_t expectedTotal,
                                     int32_t &percentDone, DataBuffer *lastBytes)
{
    LogContextExitor ctx(log, "sendOnSocketFromSource", log.m_verboseLogging);
    if (chunkSize == 0)
        chunkSize = 65535;
    else if (chunkSize <= 4000)
        chunkSize = 4000;
    else if (chunkSize > 2000000)
        chunkSize = 2000000;
    bytesPerSec = 0;
    DataBuffer buf;
    if (!buf.ensureBuffer(chunkSize + 32)) {
        log.logError("Failed to allocate send buffer.");
        return false;
    }
    unsigned char *chunk = buf.getDataAtCapacity(0);
    ProgressMonitor *pm = sp.m_progressMonitor;
    const bool measured = perfMon && pm;
    const auto endChunk = [&] {
        if (measured)
            perfMon->endPerformanceChunk(pm, log);
    };
    const auto progress = [&](const char *text) {
        if (pm && reportProgress)
            pm->progressInfo("SendOnSocketFromSource", text);
    };
    uint32_t start = SocketSys::tickCount();
    uint64_t sinceStart = 0;
    if (measured)
        perfMon->beginPerformanceChunk(log);
    bool readOk = true;
    while (!source.endOfStream()) {
        uint32_t n = 0;
        bool eos = false;
        readOk = source.readSource(chunk, chunkSize, n, eos, sp, timeoutMs, log);
        if (!readOk || n == 0)
            break;
        if (pm && reportProgress) {
            char text[32];
            std::snprintf(text, sizeof text, "%u bytes", n);
            pm->progressInfo("SendOnSocketFromSource", text);
        }
        uint32_t sent = 0;
        bool ok = sendBytes2(chunk, n, n, false, timeoutMs, sent, log, sp);
        if (!ok && sent > 0 && sent < n && sp.isTimeoutOnly()) {
            logPartial(sent, n, log);
            if (timeoutMs != 0 && timeoutMs < kRetryBelowMs)
                ok = sendRest(chunk, n, sent, 2048, timeoutMs, log, sp);
        }
        if (!ok) {
            log.logError("Failed to send on socket from source.");
            endChunk();
            progress("Failed.");
            return false;
        }
        if (measured)
            perfMon->updatePerformance32(n, pm, log);
        if (lastBytes) {
            const uint32_t keep = n < 16 ? n : 16;
            lastBytes->clearData();
            lastBytes->append(chunk + n - keep, keep);
        }
        totalSent += n;
        if (expectedTotal > 0) {
            uint64_t done = totalSent, all = static_cast<uint64_t>(expectedTotal);
            while (all > 1000000) {
                all /= 10;
                done /= 10;
            }
            percentDone = all ? static_cast<int32_t>(done * 100 / all) : 0;
        }
        sinceStart += n;
        const uint32_t now = SocketSys::tickCount();
        if (now > start) {
            bytesPerSec = static_cast<uint32_t>(sinceStart * 1000 / (now - start));
        } else if (now < start) {
            start = now;
            sinceStart = 0;
        }
        if (pm && pm->abortCheck(log)) {
            log.logError("Socket send aborted by heartbeat callback");
            endChunk();
            progress("Aborted by application callback.");
            return false;
        }
    }
    endChunk();
    if (pm && reportProgress) {
        char text[40];
        std::snprintf(text, sizeof text, "Finished, success=%d", readOk ? 1 : 0);
        pm->progressInfo("SendOnSocketFromSource", text);
    }
    return readOk;
}

bool Socket2::sendZlibFromSource(DataSource &source, LogBase &log, SocketParams &sp)
{
    BufferedOutput out;
    out.setTarget(this);
    if (!ZandrelDeflate::deflateFromSource(true, &source, &out, 6, false, &sp, 0, log)) {
        log.logError("deflateFromSource failed.");
        return false;
    }
    return out.flush(sp.m_progressMonitor, log);
}
