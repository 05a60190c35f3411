// The library's plain TCP endpoint: one socket with its family, the flags that
// keep one sender, one receiver and one closer at a time, buffer sizes,
// throughput monitors and throttles per direction, and the peer's address text.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "net/socket/BandwidthThrottle.h"
#include "net/socket/PerformanceMon.h"

struct addrinfo;
struct sockaddr;
class LogBase;
class ProgressMonitor;
class SocketParams;
class ZandrelFdSet;
class _clsTcp;
class _zdOutput;

class ZandrelSocket {
public:
    static constexpr uint32_t kTag = 0x4901FB2A;
    static constexpr uint32_t kMaxSendChunk = 16800;
    static constexpr uint32_t kMinSendChunk = 1024;
    static constexpr uint32_t kMaxRecv = 1048576;
    // Poll mode: look once and return.
    static constexpr uint32_t kPollTimeout = 0xABCD0123;
    static constexpr uint32_t kLongTimeout = 21600000;

    ZandrelSocket();
    // Wraps a connected handle (no start-up).
    ZandrelSocket(int handle, int32_t family);
    virtual ~ZandrelSocket();
    ZandrelSocket(const ZandrelSocket &) = delete;
    ZandrelSocket &operator=(const ZandrelSocket &) = delete;

    bool takeOverConnection(ZandrelSocket &other);
    uint32_t getSerialNumber() const { return m_serial; }
    void setSerialNumber(uint32_t n) { m_serial = n; }
    int getSocketHandle() const { return m_socket.load(std::memory_order_acquire); }
    bool isInvalid() const { return getSocketHandle() < 0; }
    bool isListening() const { return m_listening; }
    bool isConnectedFlag() const { return m_connected; }
    bool finSent() const { return m_finSent; }
    bool socketExists(LogBase &log);
    int32_t family() const { return m_family; }
    bool isTagValid() const { return m_tag == kTag; }

    // ----- creation, options, bind -----
    bool createSocket_ipv4(_clsTcp &settings, LogBase &log, bool bind);
    bool createSocket_ipv6(_clsTcp &settings, LogBase &log, bool bind);
    bool createSocket(_clsTcp &settings, const addrinfo *entry, LogBase &log, bool bind);
    void applySendBufSize(LogBase &log);
    void applyRecvBufSize(LogBase &log);
    void applyBufSizes(LogBase &log);
    void setSendBufSize(uint32_t bytes, LogBase &log);
    void setRecvBufSize(uint32_t bytes, LogBase &log);
    void storeSendBufSize(uint32_t bytes, LogBase &log);
    void storeRecvBufSize(uint32_t bytes, LogBase &log);
    uint32_t sendBufSize() const { return m_sendBufSize; }
    uint32_t recvBufSize() const { return m_recvBufSize; }
    void setTcpNoDelay(bool on, LogBase &log);
    // Sends at once what Nagle's algorithm holds back; TCP_NODELAY stays as it was.
    void pushHeldBytes();
    bool setKeepAlive(bool on);
    void setReuseAddr(bool on);
    bool setExclusiveAddrUse(bool on);
    void setNonBlocking();
    void socketOptions(LogBase &log);
    void closeSocket();
    bool bindSysCall(const sockaddr *addr, uint32_t len, bool &addrInUse, LogBase &log);
    bool bindIpv4(uint16_t port, const char *addr, bool &addrInUse, LogBase &log);
    bool bindIpv6(uint16_t port, const char *addr, bool &addrInUse, LogBase &log);
    bool bindForFamily(bool ipv6, uint16_t port, const char *addr, LogBase &log);

    // ----- checks and closing -----
    bool isConnected(LogBase &log);
    // Whether the system holds received bytes not read yet; false while another
    // thread receives, as nothing can be said then.
    bool hasUnreadBytes();
    bool terminateConnection(uint32_t maxDrainMs, ProgressMonitor *pm, LogBase &log);
    bool passiveClose(LogBase &log);
    bool sendFinOnly(LogBase &log);
    bool drainUntilPeerCloses(uint32_t maxMs, ProgressMonitor *pm, LogBase &log);

    // ----- throughput and throttles (recv: true for the receive direction) -----
    void resetPerfMon(bool recv, LogBase &log);
    void beginPerfChunk(bool recv, LogBase &log);
    void endPerfChunk(bool recv, ProgressMonitor *pm, LogBase &log);
    void forcePerfUpdate(bool recv, ProgressMonitor *pm, LogBase &log);
    void setSendThrottle(int32_t bytesPerSec) { m_sendThrottle.setBytesPerSec(bytesPerSec); }
    void setRecvThrottle(int32_t bytesPerSec) { m_recvThrottle.setBytesPerSec(bytesPerSec); }
    bool addToFdSet(ZandrelFdSet &set, int32_t id);
    bool isSetInFdSet(ZandrelFdSet &set);

    // ----- waiting, sending, receiving -----
    bool waitReadableSocket(uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool pollReadable(SocketParams &sp, LogBase &log);
    bool waitWriteableMsHB(uint32_t timeoutMs, bool poll, bool forConnect, SocketParams &sp, LogBase &log);
    bool sockSend(const unsigned char *data, uint32_t n, uint32_t chunkSize, bool noWait, uint32_t idleTimeoutMs,
                  uint32_t &sent, LogBase &log, SocketParams &sp);
    bool sendSb(const StringBuffer &sb, uint32_t chunkSize, bool noWait, uint32_t idleTimeoutMs, LogBase &log,
                SocketParams &sp);
    bool sendDb(const DataBuffer &db, uint32_t chunkSize, bool noWait, uint32_t idleTimeoutMs, uint32_t &sent,
                LogBase &log, SocketParams &sp);
    bool sockRecv(unsigned char *buf, uint32_t &len, bool poll, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool sockRecvN(unsigned char *buf, uint32_t &count, bool poll, uint32_t timeoutMs, SocketParams &sp,
                   LogBase &log);
    bool sockRecvN_buf(unsigned char *buf, uint32_t count, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                       uint32_t &received);
    void receiveToOutput(_zdOutput &out, uint64_t limit, uint32_t recvSize, PerformanceMon *perf, bool &outputFailed,
                         uint32_t &bytesPerSec, uint64_t &total, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool receiveNToOutput(uint64_t count, _zdOutput &out, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                          DataBuffer *recorder);
    // Line reads append at most maxBytes; a line that does not end within them
    // fails with the params' m_readLimitReached set.
    bool readUntilBlankLine(DataBuffer &db, uint32_t maxBytes, uint32_t timeoutMs, LogBase &log, SocketParams &sp);
    bool readCrlfLine(DataBuffer &db, uint32_t maxBytes, uint32_t timeoutMs, LogBase &log, SocketParams &sp);
    bool readUntilByte(DataBuffer &db, unsigned char terminator, uint32_t maxBytes, uint32_t timeoutMs, LogBase &log,
                       SocketParams &sp);

    // ----- addresses -----
    bool getLocalAddress(StringBuffer &ip, int32_t &port, LogBase &log);
    bool zd_getsockname_ipv4(StringBuffer &ip, int32_t &port, LogBase &log);
    bool zd_getsockname_ipv6(StringBuffer &ip, int32_t &port, LogBase &log);
    bool getPeerAddress(StringBuffer &ip, int32_t &port);
    StringBuffer &remoteAddressText() { return m_remoteAddress; }
    bool acceptedAsServer() const { return m_acceptedAsServer; }

    // ----- connecting -----
    // Cleans the caller's host text in place and gives the text to connect to:
    // "localhost" connects to 127.0.0.1, while the caller's text keeps the name
    // for the TLS layer's name check and server_name.
    bool normalizeHostForConnect(StringBuffer &host, StringBuffer &connectTo, SocketParams &sp, LogBase &log);
    bool connectSocket(StringBuffer &host, int32_t port, _clsTcp &settings, SocketParams &sp, LogBase &log);
    bool connect_ipv4(StringBuffer &host, int32_t port, _clsTcp &settings, SocketParams &sp, LogBase &log);
    bool connect_ipv6_or_ipv4(StringBuffer &host, int32_t port, _clsTcp &settings, SocketParams &sp, LogBase &log);
    bool connect(_clsTcp &settings, const sockaddr *addr, uint32_t len, SocketParams &sp, LogBase &log);
    static const addrinfo *findIpAddrInfo(const addrinfo *list, int32_t family, LogBase &log);

    // ----- listening and accepting -----
    bool createForListening(_clsTcp &settings, LogBase &log);
    bool listenOnPort(_clsTcp &settings, int32_t &port, int32_t backlog, SocketParams &sp, LogBase &log);
    bool listenAnyPort(_clsTcp &settings, LogBase &log);
    bool listenOnPortExclusive(_clsTcp &settings, int32_t port, LogBase &log);
    bool listenInPortRange(_clsTcp &settings, int32_t first, int32_t last, int32_t backlog, LogBase &log);
    bool acceptNextConnection(ZandrelSocket &receiver, bool serverSide, uint32_t maxWaitMs, SocketParams &sp,
                              LogBase &log);
    void adoptAcceptedSocket(int handle, bool serverSide, bool ipv6, LogBase &log);

    // Set directly by the owning objects: sends and receives feed the monitors.
    bool m_rateEvents = false;

private:
    // Sets a flag for the length of a scope; refuses when it was already set.
    class FlagGuard {
    public:
        explicit FlagGuard(std::atomic<bool> &flag) : m_flag(flag), m_won(!flag.exchange(true)) {}
        ~FlagGuard()
        {
            if (m_won)
                m_flag.store(false);
        }
        bool won() const { return m_won; }

    private:
        std::atomic<bool> &m_flag;
        bool m_won;
    };
    enum class LineEnd { BlankLine, CrlfLine, Byte };

    void forgetSocket();
    // Closes the descriptor once no other thread is inside a send or receive on it.
    bool releaseHandle();
    bool createFor(int family, int32_t libFamily, _clsTcp &settings, LogBase &log, bool bind);
    // Takes a new descriptor: buffer sizes, then the bind to the client address when asked.
    bool finishCreation(int fd, int32_t libFamily, _clsTcp &settings, LogBase &log, bool bind);
    void changeBufSize(bool send, uint32_t bytes, LogBase &log);
    void storeBufSize(bool send, uint32_t bytes, LogBase &log);
    bool applyBufSize(bool send, LogBase &log);
    bool shutdownFailed(const char *text, bool logIt, LogBase &log);
    bool readLine(DataBuffer &db, LineEnd kind, unsigned char terminator, uint32_t maxBytes, uint32_t timeoutMs,
                  LogBase &log, SocketParams &sp);
    bool receivePiece(uint32_t n, _zdOutput &out, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                      DataBuffer *recorder);
    bool finishConnect(SocketParams &sp, LogBase &log);
    bool bindListener(_clsTcp &settings, uint16_t port, LogBase &log);
    // A listener with backlog 1 on the port (0: any), optionally exclusive.
    bool listenSingle(_clsTcp &settings, uint16_t port, bool exclusive, LogBase &log);

    uint32_t m_tag = kTag;
    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_receiving{false};
    std::atomic<bool> m_closing{false};
    uint32_t m_sendBufSize;
    uint32_t m_recvBufSize;
    PerformanceMon m_recvMon;
    PerformanceMon m_sendMon;
    bool m_connected = false;
    bool m_listening = false;
    bool m_finSent = false;
    std::atomic<int> m_socket{-1};
    int32_t m_family = 2;
    uint32_t m_serial;
    BandwidthThrottle m_sendThrottle;
    BandwidthThrottle m_recvThrottle;
    DataBuffer m_scratch;
    StringBuffer m_remoteAddress;
    bool m_acceptedAsServer = false;
    bool m_boundIpv6 = false;
};
