// Waiting, sending and receiving on a connected, non-blocking socket. Every
// wait is a poll() in heartbeat slices with the abort check between slices.
#include <cerrno>
#include <sys/socket.h>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/SocketBusy.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocketSys.h"
#include "net/socket/ZandrelSocket.h"
#include "os/io/Output.h"

namespace {

uint32_t clampChunk(uint32_t chunk)
{
    if (chunk == 0 || chunk > ZandrelSocket::kMaxSendChunk)
        return ZandrelSocket::kMaxSendChunk;
    return chunk < ZandrelSocket::kMinSendChunk ? ZandrelSocket::kMinSendChunk : chunk;
}

constexpr uint32_t kThrottleAsk = 4096;

} // namespace

void ZandrelSocket::resetPerfMon(bool recv, LogBase &log) { (recv ? m_recvMon : m_sendMon).resetPerformanceMon(log); }
void ZandrelSocket::beginPerfChunk(bool recv, LogBase &log) { (recv ? m_recvMon : m_sendMon).beginPerformanceChunk(log); }

void ZandrelSocket::endPerfChunk(bool recv, ProgressMonitor *pm, LogBase &log)
{
    (recv ? m_recvMon : m_sendMon).endPerformanceChunk(pm, log);
}

void ZandrelSocket::forcePerfUpdate(bool recv, ProgressMonitor *pm, LogBase &log)
{
    if (m_rateEvents && pm)
        (recv ? m_recvMon : m_sendMon).forcePerfUpdate(pm, log);
}

bool ZandrelSocket::waitReadableSocket(uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    const bool poll = timeoutMs == kPollTimeout;
    uint32_t t = poll ? 1 : timeoutMs;
    sp.clearResultFlags();
    const int fd = getSocketHandle();
    if (fd < 0) {
        log.logError("Invalid socket.");
        sp.m_fatalError = true;
        return false;
    }
    uint32_t hb = sp.m_progressMonitor ? sp.m_progressMonitor->heartbeatMs() : 0;
    if (hb && hb < 50)
        hb = 50;
    if (t == 0)
        t = kLongTimeout;
    if (hb == 0 && sp.isBackgroundTask())
        hb = 66;
    uint32_t elapsed = 0;
    bool first = true;
    while (elapsed < t) {
        uint32_t slice = hb ? hb : 333;
        if (slice > t - elapsed)
            slice = t - elapsed;
        if (hb && slice > hb)
            slice = hb;
        if (first) {
            slice = slice / 2 ? slice / 2 : 1;
            first = false;
        }
        if (slice > t)
            slice = t;
        if (slice == 0)
            slice = 1;
        const int r = SocketSys::pollOne(fd, false, static_cast<int>(slice));
        if (r < 0) {
            LogContextExitor ctx(log, "waitReadableSocket");
            return false;
        }
        if (r > 0)
            return true;
        if (poll)
            break;
        elapsed += slice;
        if (elapsed + 1 >= t)
            break;
        if (sp.monitorAbortCheck(log)) {
            sp.m_aborted = true;
            log.logError("socket operation aborted by application");
            return false;
        }
    }
    sp.m_timedOut = true;
    return false;
}

bool ZandrelSocket::pollReadable(SocketParams &sp, LogBase &log)
{
    sp.clearResultFlags();
    if (sp.monitorAbortCheck(log)) {
        sp.m_aborted = true;
        log.logError("Wait for data on socket aborted by app");
        return false;
    }
    const int fd = getSocketHandle();
    if (fd < 0) {
        log.logError("Cannot wait for socket data: not connected (invalid socket)");
        sp.m_fatalError = true;
        return false;
    }
    const int r = SocketSys::pollOne(fd, false, 0);
    if (r > 0)
        return true;
    if (r == 0)
        sp.m_timedOut = true;
    return false;
}

bool ZandrelSocket::sockSend(const unsigned char *data, uint32_t n, uint32_t chunkSize, bool noWait,
                             uint32_t idleTimeoutMs, uint32_t &sent, LogBase &log, SocketParams &sp)
{
    ProgressMonitor *pm = sp.m_progressMonitor;
    sp.clearResultFlags();
    sent = 0;
    if (isInvalid()) {
        log.logError("No socket exists for sending.");
        return false;
    }
    SocketBusy::Scope sending(*this, m_sending, SocketBusy::Send);
    if (!sending.won()) {
        log.logError("Another thread is already sending on this socket.");
        return false;
    }
    if (m_closing.load()) {
        log.logError("Another thread is closing this socket.");
        return false;
    }
    if (idleTimeoutMs == 0 && !noWait)
        idleTimeoutMs = kLongTimeout;
    const uint32_t chunk = clampChunk(chunkSize);
    while (n > 0) {
        const uint32_t want = n < chunk ? n : chunk;
        if (pm && pm->abortCheck(log)) {
            log.logError("Socket SendBytes2 aborted by application. (1a)");
            return false;
        }
        if (m_sendThrottle.waitForGo(want, pm, log)) {
            log.logError("Aborted by application while upload throttling (1b)");
            return false;
        }
        if (m_closing.load()) {
            log.logError("Another thread is closing this socket.");
            return false;
        }
        const ssize_t r = ::send(getSocketHandle(), data, want, MSG_NOSIGNAL);
        if (r < 0) {
            const int32_t code = errno == EINTR ? SocketSys::kWouldBlock : SocketSys::captureErrno();
            if (code != SocketSys::kWouldBlock) {
                log.logError("Error sending on socket (1)");
                logSocketError(code, &sp, log);
                log.logDataUint32("send_size", want);
                // A peer that closed or reset may have answered first: what it
                // sent stays readable until the owner closes the socket.
                if (code != SocketSys::kConnectionReset)
                    closeSocket();
                return false;
            }
            if (noWait)
                return false;
            if (!waitWriteableMsHB(idleTimeoutMs, false, false, sp, log)) {
                if (sp.m_aborted) {
                    log.logError("Socket send aborted by application");
                } else if (sp.m_timedOut) {
                    log.logDataUint32("idleTimeoutMs_wf", idleTimeoutMs);
                    log.logError("Socket send idle timeout");
                } else {
                    log.logError("Socket send failed.");
                }
                return false;
            }
            continue;
        }
        if (r == 0) {
            PsdkWin32::sleepMs(1);
            continue;
        }
        const uint32_t moved = static_cast<uint32_t>(r);
        if (m_rateEvents)
            m_sendMon.updatePerformance32(moved, pm, log);
        sent += moved;
        if (pm && pm->consumeProgress(moved, log)) {
            log.logError("Socket send aborted by application");
            return false;
        }
        data += moved;
        n -= moved;
    }
    return true;
}

bool ZandrelSocket::sendSb(const StringBuffer &sb, uint32_t chunkSize, bool noWait, uint32_t idleTimeoutMs,
                           LogBase &log, SocketParams &sp)
{
    uint32_t sent = 0;
    return sockSend(reinterpret_cast<const unsigned char *>(sb.getString()), sb.getSize(), chunkSize, noWait,
                    idleTimeoutMs, sent, log, sp);
}

bool ZandrelSocket::sendDb(const DataBuffer &db, uint32_t chunkSize, bool noWait, uint32_t idleTimeoutMs,
                           uint32_t &sent, LogBase &log, SocketParams &sp)
{
    sent = 0;
    if (db.isEmpty())
        return false;
    return sockSend(db.getData(), db.getSize(), chunkSize, noWait, idleTimeoutMs, sent, log, sp);
}

bool ZandrelSocket::sockRecv(unsigned char *buf, uint32_t &len, bool poll, uint32_t timeoutMs, SocketParams &sp,
                             LogBase &log)
{
    if (timeoutMs == kPollTimeout) {
        poll = true;
        timeoutMs = 1;
    }
    if (!buf)
        return false;
    sp.clearResultFlags();
    if (isInvalid()) {
        log.logError("This socket is not connected");
        sp.m_fatalError = true;
        m_connected = false;
        m_listening = false;
        return false;
    }
    SocketBusy::Scope receiving(*this, m_receiving, SocketBusy::Receive);
    if (!receiving.won()) {
        log.logError("Another thread is already receiving on this socket.");
        return false;
    }
    if (m_closing.load()) {
        log.logError("Another thread is closing this socket.");
        return false;
    }
    uint32_t want = len;
    len = 0;
    if (want == 0)
        return true;
    if (timeoutMs == 0)
        timeoutMs = kLongTimeout;
    ProgressMonitor *pm = sp.m_progressMonitor;
    if (m_recvThrottle.waitForGo(kThrottleAsk, pm, log)) {
        sp.m_aborted = true;
        log.logError("Aborted by application while download throttling (2)");
        return false;
    }
    if (m_closing.load()) {
        log.logError("Another thread is closing this socket.");
        return false;
    }
    const int fd = getSocketHandle();
    if (fd < 0) {
        log.logError("The socket is already closed.  Cannot recv.");
        return false;
    }
    if (want > kMaxRecv)
        want = kMaxRecv;
    // Under a limit each receive takes no more than the throttle was asked for,
    // so that a large read cannot run ahead of the rate.
    if (m_recvThrottle.limited() && want > kThrottleAsk)
        want = kThrottleAsk;
    for (;;) {
        const ssize_t r = ::recv(fd, buf, want, 0);
        if (r > 0) {
            len = static_cast<uint32_t>(r);
            m_recvThrottle.adjustCurrentBucket(static_cast<int64_t>(r) - kThrottleAsk);
            if (m_rateEvents)
                m_recvMon.updatePerformance32(len, pm, log);
            if (pm)
                pm->consumeProgressNoAbort(len, log);
            return true;
        }
        if (r == 0) {
            if (log.m_verboseLogging) {
                log.logDataUint32("maxToReceive", want);
                log.logError("Connection closed by peer.");
            }
            passiveClose(log);
            sp.m_connectionClosed = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        const int32_t code = SocketSys::captureErrno();
        if (code != SocketSys::kWouldBlock) {
            logLastSocketError(log);
            log.logDataUint32("maxToReceive", want);
            log.logError("Failed to receive data on the TCP socket");
            sp.m_fatalError = true;
            m_connected = false;
            return false;
        }
        if (poll) {
            sp.m_timedOut = true;
            return false;
        }
        if (sp.monitorAbortCheck(log))
            return false;
        if (!waitReadableSocket(timeoutMs, sp, log)) {
            if (sp.m_aborted)
                log.logError("Socket recv aborted by application");
            else if (!sp.m_timedOut)
                log.logError("Socket recv failed.");
            return false;
        }
        if (m_closing.load()) {
            log.logError("Another thread is closing this socket.");
            return false;
        }
    }
}

bool ZandrelSocket::sockRecvN(unsigned char *buf, uint32_t &count, bool poll, uint32_t timeoutMs, SocketParams &sp,
                              LogBase &log)
{
    if (!buf)
        return false;
    const uint32_t want = count;
    count = 0;
    if (want == 0)
        return true;
    bool ok = true;
    while (count < want && ok) {
        uint32_t n = want - count;
        ok = sockRecv(buf + count, n, poll && count == 0, timeoutMs, sp, log);
        if (!ok || sp.m_aborted)
            break;
        count += n;
        poll = false;
    }
    return ok && count == want;
}

bool ZandrelSocket::sockRecvN_buf(unsigned char *buf, uint32_t count, uint32_t timeoutMs, SocketParams &sp,
                                  LogBase &log, uint32_t &received)
{
    received = count;
    return sockRecvN(buf, received, false, timeoutMs, sp, log);
}

void ZandrelSocket::receiveToOutput(_zdOutput &out, uint64_t limit, uint32_t recvSize, PerformanceMon *perf,
                                    bool &outputFailed, uint32_t &bytesPerSec, uint64_t &total, uint32_t timeoutMs,
                                    SocketParams &sp, LogBase &log)
{
    sp.clearResultFlags();
    outputFailed = false;
    if (m_closing.load()) {
        log.logError("Another thread is closing this socket.");
        sp.m_fatalError = true;
        return;
    }
    if (recvSize == 0)
        recvSize = 4096;
    m_scratch.clearData();
    if (!m_scratch.ensureAlignedRoom(recvSize))
        return;
    uint32_t start = SocketSys::tickCount();
    uint64_t rateBytes = 0, received = 0;
    ProgressMonitor *pm = sp.m_progressMonitor;
    const bool monitored = perf && pm;
    if (monitored)
        perf->beginPerformanceChunk(log);
    for (;;) {
        uint32_t n = recvSize;
        if (!sockRecv(m_scratch.getDataAtCapacity(0), n, false, timeoutMs, sp, log) || n == 0)
            break;
        total += n;
        if (monitored)
            perf->updatePerformance32(n, pm, log);
        if (!out.writeUBytes(m_scratch.getDataAtCapacity(0), n, sp, log)) {
            if (monitored)
                perf->endPerformanceChunk(pm, log);
            outputFailed = true;
            return;
        }
        received += n;
        rateBytes += n;
        const uint32_t now = SocketSys::tickCount();
        if (now > start) {
            bytesPerSec = static_cast<uint32_t>(static_cast<double>(rateBytes) / (now - start) * 1000.0);
        } else if (now < start) {
            start = now;
            rateBytes = 0;
        }
        if (sp.monitorAbortCheck(log)) {
            sp.m_aborted = true;
            log.logError("socket read aborted by application callback");
            if (monitored)
                perf->endPerformanceChunk(pm, log);
            return;
        }
        if (limit && received >= limit)
            break;
    }
    if (monitored)
        perf->endPerformanceChunk(pm, log);
}

bool ZandrelSocket::receivePiece(uint32_t n, _zdOutput &out, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                                 DataBuffer *recorder)
{
    constexpr uint32_t kPieceBuf = 32768;
    DataBuffer buf;
    if (!buf.ensureAlignedRoom(kPieceBuf)) {
        log.logError("Out of memory for socket reading to output");
        return false;
    }
    unsigned char *p = buf.getDataAtCapacity(0);
    bool ok = true;
    while (n > 0 && ok) {
        if (sp.monitorAbortCheck(log)) {
            log.logError("Application aborted socket receive in AbortCheck callback.");
            sp.m_aborted = true;
            return false;
        }
        uint32_t got = 0;
        ok = sockRecvN_buf(p, n < kPieceBuf ? n : kPieceBuf, timeoutMs, sp, log, got);
        if (got == 0)
            break;
        if (recorder)
            recorder->append(p, got);
        if (!out.writeUBytes(p, got, sp, log))
            ok = false;
        n -= got;
    }
    return ok && n == 0;
}

bool ZandrelSocket::receiveNToOutput(uint64_t count, _zdOutput &out, uint32_t timeoutMs, SocketParams &sp,
                                     LogBase &log, DataBuffer *recorder)
{
    sp.clearResultFlags();
    if (m_closing.load()) {
        log.logError("Another thread is closing this socket.");
        return false;
    }
    constexpr uint64_t kPiece = 20000000;
    if (count <= 0xFFFFFFFFull)
        return count == 0 || receivePiece(static_cast<uint32_t>(count), out, timeoutMs, sp, log, recorder);
    while (count > 0) {
        const uint64_t n = count < kPiece ? count : kPiece;
        if (!receivePiece(static_cast<uint32_t>(n), out, timeoutMs, sp, log, recorder))
            return false;
        count -= n;
    }
    return true;
}

bool ZandrelSocket::readLine(DataBuffer &db, LineEnd kind, unsigned char terminator, uint32_t maxBytes,
                             uint32_t timeoutMs, LogBase &log, SocketParams &sp)
{
    sp.clearResultFlags();
    if (m_closing.load()) {
        log.logError("Another thread is closing this socket.");
        return false;
    }
    uint32_t lineChars = 0;
    const uint32_t start = db.getSize();
    for (;;) {
        if (db.getSize() - start >= maxBytes) {
            log.logError("Reached the read limit before the end of the line.");
            log.logDataUint32("maxBytes", maxBytes);
            sp.m_readLimitReached = true;
            return false;
        }
        if (sp.m_progressMonitor && sp.m_progressMonitor->abortCheck(log))
            return false;
        unsigned char c;
        uint32_t n = 1;
        if (!sockRecv(&c, n, false, timeoutMs, sp, log))
            return false;
        if (n == 0)
            continue;
        db.appendChar(c);
        if (kind == LineEnd::Byte) {
            if (c == terminator)
                return true;
            continue;
        }
        if (c == '\n') {
            if (lineChars == 0)
                return true;
            lineChars = 0;
        } else if (c == '\r') {
            if (kind == LineEnd::CrlfLine)
                lineChars = 0;
        } else {
            ++lineChars;
        }
    }
}

bool ZandrelSocket::readUntilBlankLine(DataBuffer &db, uint32_t maxBytes, uint32_t timeoutMs, LogBase &log,
                                       SocketParams &sp)
{
    return readLine(db, LineEnd::BlankLine, 0, maxBytes, timeoutMs, log, sp);
}

bool ZandrelSocket::readCrlfLine(DataBuffer &db, uint32_t maxBytes, uint32_t timeoutMs, LogBase &log,
                                 SocketParams &sp)
{
    return readLine(db, LineEnd::CrlfLine, 0, maxBytes, timeoutMs, log, sp);
}

bool ZandrelSocket::readUntilByte(DataBuffer &db, unsigned char terminator, uint32_t maxBytes, uint32_t timeoutMs,
                                  LogBase &log, SocketParams &sp)
{
    return readLine(db, LineEnd::Byte, terminator, maxBytes, timeoutMs, log, sp);
}
