// Receiving on a Socket2: the basic receive, the stream reads of its source
// sides, and the reads up to a match.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"

bool Socket2::receiveBytes2(DataBuffer &buf, uint32_t maxBytes, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(m_receiveLock);
    sp.clearResultFlags();
    const Route r = routeC();
    if (r == Route::SshChannel)
        return sshReceive(buf, timeoutMs, sp, log);
    if (r == Route::Tls)
        return tlsReceive(buf, timeoutMs, sp, log);
    // One byte over the room, as the append pointer asks, so that it keeps the aligned block.
    unsigned char *room = maxBytes < UINT32_MAX && buf.ensureAlignedRoom(maxBytes + 1) ? buf.getAppendPtr(maxBytes) : nullptr;
    if (!room) {
        log.logError("Unable to allocate memory for reading the socket.");
        log.logDataUint32("bufSize", maxBytes);
        return false;
    }
    uint32_t n = maxBytes;
    if (!m_plain.sockRecv(room, n, false, timeoutMs, sp, log))
        return false;
    buf.addToSize(n);
    return true;
}

bool Socket2::receiveAtLeast(DataBuffer &buf, uint32_t minSize, uint32_t maxPerRead, uint32_t timeoutMs,
                             SocketParams &sp, LogBase &log)
{
    while (buf.getSize() < minSize)
        if (!receiveBytes2(buf, maxPerRead, timeoutMs, sp, log))
            return false;
    return true;
}

bool Socket2::readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &count, bool &eos, _zdIoParams &params,
                        uint32_t timeoutMs, LogBase &log)
{
    count = 0;
    eos = false;
    if (!dest || maxCount == 0)
        return false;
    SocketParamsOf of(params);
    SocketParams &sp = of.get();
    CritSecExitor lock(m_receiveLock);
    while (m_pendingBytes.isEmpty()) {
        if (!receiveBytes2(m_pendingBytes, 4096, timeoutMs, sp, log)) {
            sp.logSocketResults("receiveBytesFailure", log);
            log.logDataUint32("numBytesInBufferAfterFail", m_pendingBytes.getSize());
            eos = true;
            return false;
        }
    }
    const uint32_t n = maxCount < m_pendingBytes.getSize() ? maxCount : m_pendingBytes.getSize();
    std::memcpy(dest, m_pendingBytes.getData(), n);
    m_pendingBytes.removeFront(n);
    count = n;
    eos = sp.hasAnyError();
    return true;
}

bool Socket2::_readSourceDb(DataBuffer &out, bool &eos, _zdIoParams &params, uint32_t, uint32_t timeoutMs,
                            LogBase &log)
{
    SocketParamsOf of(params);
    SocketParams &sp = of.get();
    CritSecExitor lock(m_receiveLock);
    if (!m_pendingBytes.isEmpty()) {
        out.appendDb(m_pendingBytes);
        m_pendingBytes.clearData();
        return true;
    }
    const uint32_t before = out.getSize();
    while (out.getSize() == before) {
        if (!receiveBytes2(out, 4096, timeoutMs, sp, log)) {
            eos = true;
            if (log.m_verboseLogging)
                sp.logSocketResults("_readSourceDb", log);
            return false;
        }
    }
    return true;
}

bool Socket2::receiveMoreBytes(DataBuffer &buf, uint32_t maxBytes, uint32_t timeoutMs, _zdIoParams &params,
                               LogBase &log)
{
    SocketParamsOf of(params);
    SocketParams &sp = of.get();
    if (timeoutMs == 0) {
        if (!waitForData(sp, log))
            return false;
        timeoutMs = 30000;
    }
    const uint32_t before = buf.getSize();
    while (buf.getSize() == before)
        if (!receiveBytes2(buf, maxBytes, timeoutMs, sp, log))
            return false;
    return true;
}

void Socket2::receiveToOutput(_zdOutput &out, uint32_t recvSize, PerformanceMon *perf, bool &outputFailed,
                              uint32_t &bytesPerSec, uint64_t &total, uint32_t timeoutMs, SocketParams &sp,
                              LogBase &log)
{
    receiveToOutputMax(out, 0, recvSize, perf, outputFailed, bytesPerSec, total, timeoutMs, sp, log);
}

void Socket2::receiveToOutputMax(_zdOutput &out, uint64_t maxBytes, uint32_t recvSize, PerformanceMon *perf,
                                 bool &outputFailed, uint32_t &bytesPerSec, uint64_t &total, uint32_t timeoutMs,
                                 SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(m_receiveLock);
    sp.clearResultFlags();
    outputFailed = false;
    if (m_connectionType == Tls) {
        tlsReceiveToOutput(out, maxBytes, outputFailed, bytesPerSec, total, timeoutMs, sp, log);
        return;
    }
    m_plain.receiveToOutput(out, maxBytes, recvSize, perf, outputFailed, bytesPerSec, total, timeoutMs, sp, log);
}

bool Socket2::readUntilMatchSb(const StringBuffer &match, StringBuffer &received, uint64_t maxBytes,
                               uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(m_receiveLock);
    sp.clearResultFlags();
    return ReadUntilMatchSrc::readUntilMatchSb(*this, match, received, maxBytes, 2048, timeoutMs, sp, log);
}

bool Socket2::readUntilEitherMatch(const char *match1, const char *match2, DataBuffer &buf, uint64_t maxBytes,
                                   uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    if (!match1 || !*match1)
        return false;
    CritSecExitor lock(m_receiveLock);
    sp.clearResultFlags();
    const uint32_t len2 = match2 ? static_cast<uint32_t>(std::strlen(match2)) : 0;
    return ReadUntilMatchSrc::readUntilMatch(*this, reinterpret_cast<const unsigned char *>(match1),
                                             static_cast<uint32_t>(std::strlen(match1)),
                                             len2 ? reinterpret_cast<const unsigned char *>(match2) : nullptr, len2,
                                             buf, maxBytes, 2048, timeoutMs, sp, log);
}

bool Socket2::readUntilMatchStr(XString &match, XString &received, uint64_t maxBytes, const char *charset,
                                uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    if (!charset)
        charset = "ansi";
    if (match.isEmpty()) {
        log.logError("Match string is zero length..");
        return false;
    }
    DataBuffer matchBytes;
    match.getConverted(charset, false, matchBytes);
    if (matchBytes.isEmpty()) {
        log.logData("charset", charset);
        log.logDataXString("matchString", match);
        log.logError("Match string is zero length after converting to charset..");
        return false;
    }
    StringBuffer matchSb, got;
    matchSb.appendN(matchBytes.getData(), matchBytes.getSize());
    if (!readUntilMatchSb(matchSb, got, maxBytes, timeoutMs, sp, log))
        return false;
    XString decoded;
    DataBuffer gotBytes;
    gotBytes.append(got.getString(), got.getSize());
    decoded.setFromDbCharset(charset, gotBytes);
    return received.appendUtf8(decoded.getUtf8());
}
