// The transport under the TLS engine and the SSH transport: a socket it owns,
// or a Socket2 tunnel it holds by reference. Every operation counts itself as
// a user; releasing the connection never frees it under a running operation:
// the last user does that.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/objects/UseCountedObject.h"
#include "core/strings/StringBuffer.h"

class LogBase;
class ProgressMonitor;
class Socket2;
class SocketParams;
class SshChannelInfo;
class SshTransport;
class ZandrelSocket;

class TlsEndpoint : public UseCountedObject {
public:
    TlsEndpoint() = default;
    explicit TlsEndpoint(Socket2 *tunnel);
    explicit TlsEndpoint(ZandrelSocket *owned);
    ~TlsEndpoint() override;
    TlsEndpoint(const TlsEndpoint &) = delete;
    TlsEndpoint &operator=(const TlsEndpoint &) = delete;

    // ----- use counting -----
    ZandrelSocket *lockSocket();
    void releaseSocket();
    ZandrelSocket *getSocketNoLock();
    ZandrelSocket *lockOwnedSocket();
    // Detaches the connection; it is freed now, or by the last running operation.
    void releaseConnection();

    // ----- connection -----
    void setOwnedSocket(ZandrelSocket *sock);
    void setTunnelSocket(Socket2 *tunnel);
    bool hasTunnelSocket();
    // The tunnel with its reference, for the caller to keep.
    Socket2 *takeTunnelSocket();

    // ----- socket operations -----
    bool getSockName(StringBuffer &ip, int32_t &port, LogBase &log);
    bool getPeerName(StringBuffer &ip, int32_t &port);
    bool isConnected(LogBase &log);
    void terminateConnection(uint32_t maxWaitMs, ProgressMonitor *pm, LogBase &log);
    void setPerfEvents(bool on);
    bool getPerfEvents();
    void setRecvThrottle(int32_t bytesPerSec);
    void setSendThrottle(int32_t bytesPerSec);
    bool isSocketInvalid();
    bool sendBytes(const DataBuffer &db, uint32_t chunkSize, bool noWait, uint32_t timeoutMs, uint32_t &sent,
                   LogBase &log, SocketParams &sp);
    bool setKeepAlive(bool on, LogBase &log);
    bool socketExists(LogBase &log);
    bool sendBytes2(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, bool noWait, uint32_t timeoutMs,
                    uint32_t &sent, LogBase &log, SocketParams &sp);
    void setTcpNoDelay(bool on, LogBase &log);
    // Sends at once what Nagle's algorithm holds back (a tunnel has nothing held).
    void pushHeldBytes();
    bool waitForData(SocketParams &sp, LogBase &log);
    bool waitReadable(uint32_t maxWaitMs, SocketParams &sp, LogBase &log);
    bool sendFinOnly(LogBase &log);

    // ----- reading -----
    bool readBytes(unsigned char *dest, uint32_t &count, bool noWait, uint32_t timeoutMs, SocketParams &sp,
                   LogBase &log);
    bool readToBuffer(uint32_t maxBytes, DataBuffer &buf, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                      uint32_t &received);
    // Reads up to and including a LF; fails once maxBytes arrived without one.
    bool readUntilLf(DataBuffer &buf, uint32_t maxBytes, uint32_t timeoutMs, LogBase &log, SocketParams &sp);
    // ----- SSH (TlsEndpointSsh.cpp) -----
    // The connection becomes a new Socket2 sharing the SSH transport, without a channel yet.
    bool useSshTransport(SshTransport *transport);
    // A direct-tcpip channel of the tunnel to host:port carries the connection.
    // info receives a snapshot of the opened channel.
    bool openSshChannel(StringBuffer &host, int32_t port, uint32_t maxPacketSize, SshChannelInfo &info,
                        SocketParams &sp, LogBase &log);

    // Exactly count bytes from the tunnel appended to buf; what arrives beyond waits in leftover.
    bool readN_ssh(uint32_t count, DataBuffer &buf, bool noWait, uint32_t timeoutMs, SocketParams &sp, LogBase &log);

private:
    // One running operation: the connection it sees stays alive until it ends.
    class Use {
    public:
        explicit Use(TlsEndpoint &ep);
        ~Use();
        ZandrelSocket *owned() const { return m_owned; }
        Socket2 *tunnel() const { return m_tunnel; }

    private:
        TlsEndpoint &m_ep;
        ZandrelSocket *m_owned;
        Socket2 *m_tunnel;
    };

    void leaveUse();
    // Frees what releaseConnection detached; called with the lock held and no user left.
    void freeRetired();
    bool hasLeftover() { return !m_leftover.isEmpty(); }

    DataBuffer m_leftover;
    Socket2 *m_tunnel = nullptr;
    ZandrelSocket *m_owned = nullptr;
    DataBuffer m_staging;
    DataBuffer m_scratch;
    std::vector<ZandrelSocket *> m_retiredOwned;
    std::vector<Socket2 *> m_retiredTunnels;
};
