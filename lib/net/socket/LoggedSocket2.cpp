#include "net/socket/LoggedSocket2.h"

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/tls/SChannelZandrel.h"
#include "net/tls/TlsSettings.h"
#include "os/fs/OsPath.h"
#include "os/io/FileDataSource.h"
#include "os/io/OutputDataBuffer.h"

namespace {

constexpr uint32_t kPiece = 65536;

// Appends to the traffic log, creating it readable by its owner only.
void appendOwnerOnly(const char *path, const void *bytes, uint32_t n)
{
    const std::optional<std::string> osPath = toOsPath(path);
    if (!osPath)
        return;
    const int fd = ::open(osPath->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char *p = static_cast<const char *>(bytes);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            break;
        p += w;
        n -= static_cast<uint32_t>(w);
    }
    ::close(fd);
}

} // namespace

LoggedSocket2::~LoggedSocket2() { releaseSocket(); }

void LoggedSocket2::setTrafficLog(const XString &path)
{
    m_logFilePath.copyFromX(path);
    m_logToFile = !m_logFilePath.isEmpty();
}

void LoggedSocket2::releaseSocket()
{
    if (m_socket)
        m_socket->release();
    m_socket = nullptr;
}

void LoggedSocket2::banner(LogState state)
{
    static const char *const kBanners[] = {"", "\r\n---- Sending ----\r\n", "\r\n---- Received ----\r\n",
                                           "\r\n---- Not Connected ----\r\n"};
    if (m_logToFile && m_logState != state)
        appendOwnerOnly(m_logFilePath.getUtf8(), kBanners[state], static_cast<uint32_t>(std::strlen(kBanners[state])));
    m_logState = state;
}

void LoggedSocket2::logBytes(const void *bytes, uint32_t n)
{
    if (bytes && n && m_logToFile)
        appendOwnerOnly(m_logFilePath.getUtf8(), bytes, n);
}

void LoggedSocket2::lostConnection()
{
    releaseSocket();
    banner(NotConnected);
}

bool LoggedSocket2::connect(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, uint32_t idleTimeoutMs,
                            SocketParams &sp, LogBase &log)
{
    releaseSocket();
    Socket2 *s = Socket2::createNewSocket2(0);
    if (!s)
        return false;
    s->addRef();
    m_socket = s;
    if (s->socket2Connect(host, port, useTls, settings, idleTimeoutMs, sp, log))
        return true;
    releaseSocket();
    return false;
}

void LoggedSocket2::close(bool forceClose, bool sendCloseNotify, uint32_t maxWaitMs, LogBase &log, ProgressMonitor *pm)
{
    if (!m_socket)
        return;
    m_socket->close(forceClose, sendCloseNotify, m_socket->connectionType() == Socket2::Plain ? 5 : maxWaitMs, log, pm);
    releaseSocket();
}

bool LoggedSocket2::saveTlsSession(TlsSessionInfo &info)
{
    SChannelZandrel *channel = m_socket ? m_socket->getTlsChannel() : nullptr;
    return channel && channel->saveSessionInfo(info);
}

bool LoggedSocket2::isConnectedAndWritable(SocketParams &sp, LogBase &log)
{
    if (!m_socket || !m_socket->isConnected(true, log))
        return false;
    ZandrelSocket *sock = m_socket->getUnderlyingSocket();
    return sock && sock->waitWriteableMsHB(0, true, false, sp, log);
}

bool LoggedSocket2::hasUnreadBytes() { return m_socket && m_socket->hasUnreadBytes(); }

bool LoggedSocket2::writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
{
    if (count == 0)
        return true;
    if (!m_socket)
        return false;
    banner(Sending);
    logBytes(bytes, count);
    return m_socket->writeRaw(bytes, count, params, log);
}

bool LoggedSocket2::sendBytes(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, uint32_t timeoutMs,
                              _clsTls &settings, LogBase &log, SocketParams &sp)
{
    if (count == 0)
        return true;
    if (!m_socket)
        return false;
    m_socket->setSendThrottle(settings.getSendThrottle());
    if (m_socket->sendBytesLogPartial(bytes, count, chunkSize, timeoutMs, log, sp)) {
        banner(Sending);
        logBytes(bytes, count);
        return true;
    }
    if (!m_socket->isConnected(true, log))
        lostConnection();
    return false;
}

bool LoggedSocket2::sendSb(const StringBuffer &text, uint32_t chunkSize, uint32_t timeoutMs, _clsTls &settings,
                           LogBase &log, SocketParams &sp)
{
    return sendBytes(reinterpret_cast<const unsigned char *>(text.getString()), text.getSize(), chunkSize, timeoutMs,
                     settings, log, sp);
}

bool LoggedSocket2::sendFile(XString &path, int64_t startOffset, int64_t length, uint32_t readTimeoutMs,
                             _clsTls &settings, LogBase &log, SocketParams &sp)
{
    LogContextExitor ctx(log, "sendFile");
    log.logDataXString("filePath", path);
    if (!m_socket) {
        log.logError("no socket connection.");
        return false;
    }
    m_socket->setSendThrottle(settings.getSendThrottle());
    FileDataSource file;
    if (!file.openFile(path, log))
        return false;
    if (startOffset && !file.seekAbsolute(startOffset, log))
        return false;
    if (length > 0)
        return file.copyNBytesToOutput(*m_socket, static_cast<uint64_t>(length), sp, readTimeoutMs, log);
    uint64_t copied = 0;
    return file.copyToOutput(*m_socket, copied, sp, readTimeoutMs, log);
}

bool LoggedSocket2::readUntilEitherMatch(const char *match1, const char *match2, DataBuffer &buf,
                                         uint64_t maxBytes, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    buf.clearData();
    if (!m_socket)
        return false;
    if (m_socket->readUntilEitherMatch(match1, match2, buf, maxBytes, timeoutMs, sp, log)) {
        banner(Received);
        logBytes(buf.getData(), buf.getSize());
        return true;
    }
    if (sp.m_connectionClosed)
        banner(NotConnected);
    return false;
}

bool LoggedSocket2::readNToOutput(uint64_t count, _zdOutput &out, bool skipOutput, bool acceptClose,
                                  uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    sp.clearResultFlags();
    if (count == 0)
        return true;
    banner(Received);
    if (m_socket && m_socket->getReadAheadSize()) {
        DataBuffer ahead;
        m_socket->takeReadAhead(ahead);
        const uint32_t n = count < ahead.getSize() ? static_cast<uint32_t>(count) : ahead.getSize();
        if (!skipOutput && !out.writeBytes(ahead.getData(), n, sp, log)) {
            log.logError("Failed to send bytes to the output.");
            return false;
        }
        logBytes(ahead.getData(), n);
        if (n == count) {
            if (ahead.getSize() > n)
                m_socket->pushReadAhead(ahead.getData() + n, ahead.getSize() - n);
            return true;
        }
        count -= n;
    }
    DataBuffer buf;
    bool closed = false;
    while (count > 0) {
        const uint32_t piece = count < kPiece ? static_cast<uint32_t>(count) : kPiece;
        if (!m_socket)
            return false;
        bool received = m_socket->receiveAtLeast(buf, piece, piece, timeoutMs, sp, log);
        if (!received) {
            sp.logSocketResults("readNToOutput", log);
            if (!m_socket->isConnected(true, log)) {
                closed = true;
                lostConnection();
            }
            if (sp.m_aborted)
                return false;
        }
        if (buf.getSize() >= count)
            break;
        if (!skipOutput && !out.writeDb(buf, sp, log)) {
            log.logError("Failed to send received bytes to the output.");
            return false;
        }
        logBytes(buf.getData(), buf.getSize());
        count -= buf.getSize();
        buf.clearData();
        if (acceptClose && closed)
            return true;
        if (!received)
            return false;
    }
    const uint32_t last = static_cast<uint32_t>(count);
    if (!skipOutput && !out.writeBytes(buf.getData(), last, sp, log)) {
        log.logError("Failed to send received bytes to the output. (2)");
        return false;
    }
    logBytes(buf.getData(), last);
    if (m_socket && buf.getSize() > last)
        m_socket->pushReadAhead(buf.getData() + last, buf.getSize() - last);
    return true;
}

bool LoggedSocket2::readNToBuffer(uint32_t count, DataBuffer &buf, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    OutputDataBuffer out(&buf);
    return readNToOutput(count, out, false, false, timeoutMs, sp, log);
}

void LoggedSocket2::beginPerfChunk(bool receiving, LogBase &log)
{
    if (m_socket)
        m_socket->beginPerfChunk(receiving, log);
}

void LoggedSocket2::endPerfChunk(bool receiving, ProgressMonitor *pm, LogBase &log)
{
    if (m_socket)
        m_socket->endPerfChunk(receiving, pm, log);
}

void LoggedSocket2::setIdleTimeoutMs(uint32_t ms)
{
    if (m_socket)
        m_socket->setIdleTimeoutMs(ms);
}

void LoggedSocket2::setRecvBufSize(uint32_t size, LogBase &log)
{
    if (m_socket)
        m_socket->setRecvBufSize(size, log);
}

void LoggedSocket2::setSendBufSize(uint32_t size, LogBase &log)
{
    if (m_socket)
        m_socket->setSendBufSize(size, log);
}

bool LoggedSocket2::setKeepAlive(bool on, LogBase &log) { return !m_socket || m_socket->setKeepAlive(on, log); }

bool LoggedSocket2::setTcpNoDelay(bool on, LogBase &log)
{
    if (m_socket)
        m_socket->setTcpNoDelay(on, log);
    return true;
}

void LoggedSocket2::setPerfEvents(bool on)
{
    if (m_socket)
        m_socket->setPerfEvents(on);
}

void LoggedSocket2::setSendThrottle(int32_t bytesPerSec)
{
    if (m_socket)
        m_socket->setSendThrottle(bytesPerSec);
}

void LoggedSocket2::setRecvThrottle(int32_t bytesPerSec)
{
    if (m_socket)
        m_socket->setRecvThrottle(bytesPerSec);
}

void LoggedSocket2::logSocketOptions(LogBase &log)
{
    if (m_socket)
        m_socket->logSocketOptions(log);
}
