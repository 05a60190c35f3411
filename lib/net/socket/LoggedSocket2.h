// The socket handle of one HTTP connection: a reference to its current
// Socket2, a new one for every connect, and the traffic log, a file that
// receives every byte sent and received with a banner at each change of
// direction. The file holds credentials in clear, so it is made owner-only.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/io/Output.h"

class DataBuffer;
class LogBase;
class ProgressMonitor;
class Socket2;
class SocketParams;
class TlsSessionInfo;

class _clsTls;

class LoggedSocket2 : public _zdOutput {
public:
    enum LogState : int32_t { Nothing = 0, Sending = 1, Received = 2, NotConnected = 3 };

    LoggedSocket2() = default;
    ~LoggedSocket2() override;

    // The owning HTTP connection sets these from the session-log file name.
    void setTrafficLog(const XString &path);
    Socket2 *socket() const { return m_socket; }

    bool connect(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, uint32_t idleTimeoutMs,
                 SocketParams &sp, LogBase &log);
    void close(bool forceClose, bool sendCloseNotify, uint32_t maxWaitMs, LogBase &log, ProgressMonitor *pm);
    bool isConnectedAndWritable(SocketParams &sp, LogBase &log);
    // Copies the session of an open TLS connection into info; false (info untouched) otherwise.
    bool saveTlsSession(TlsSessionInfo &info);
    bool hasUnreadBytes();

    bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log) override;
    bool sendBytes(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, uint32_t timeoutMs,
                   _clsTls &settings, LogBase &log, SocketParams &sp);
    bool sendSb(const StringBuffer &text, uint32_t chunkSize, uint32_t timeoutMs, _clsTls &settings, LogBase &log,
                SocketParams &sp);
    bool sendFile(XString &path, int64_t startOffset, int64_t length, uint32_t readTimeoutMs, _clsTls &settings,
                  LogBase &log, SocketParams &sp);

    bool readUntilEitherMatch(const char *match1, const char *match2, DataBuffer &buf, uint64_t maxBytes,
                              uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool readNToOutput(uint64_t count, _zdOutput &out, bool skipOutput, bool acceptClose, uint32_t timeoutMs,
                       SocketParams &sp, LogBase &log);
    bool readNToBuffer(uint32_t count, DataBuffer &buf, uint32_t timeoutMs, SocketParams &sp, LogBase &log);

    void beginPerfChunk(bool receiving, LogBase &log);
    void endPerfChunk(bool receiving, ProgressMonitor *pm, LogBase &log);
    void setIdleTimeoutMs(uint32_t ms);
    void setRecvBufSize(uint32_t size, LogBase &log);
    void setSendBufSize(uint32_t size, LogBase &log);
    bool setKeepAlive(bool on, LogBase &log);
    bool setTcpNoDelay(bool on, LogBase &log);
    void setPerfEvents(bool on);
    void setSendThrottle(int32_t bytesPerSec);
    void setRecvThrottle(int32_t bytesPerSec);
    void logSocketOptions(LogBase &log);

private:
    void releaseSocket();
    void banner(LogState state);
    void logBytes(const void *bytes, uint32_t n);
    void lostConnection();

    Socket2 *m_socket = nullptr;
    int32_t m_logState = Nothing;
    bool m_logToFile = false;
    XString m_logFilePath;
};
