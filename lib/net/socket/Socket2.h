// One network connection as a reference-counted byte stream, whatever carries
// it: plain TCP, the TLS channel or an SSH channel, picked by the three
// routing orders below, each decided in one function.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/buffers/DataBufferView.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/StringBuffer.h"
#include "net/socket/ZandrelSocket.h"
#include "os/io/DataSource.h"
#include "os/io/Output.h"
#include "os/io/ReadUntilMatchSrc.h"
#include "os/io/StreamIo.h"

class LogBase;
class ProgressMonitor;
class Certificate;
class SChannelZandrel;
class SharedCertChain;
class SocketParams;
class SshReadParams;
class SshTransport;
class SystemCerts;
class _zdPublicKey;
class XString;
class ZandrelFdSet;
class _clsTcp;
class _clsTls;

class Socket2 : public _zdOutput, public DataSource, public ReadUntilMatchSrc, public _zdStreamIo {
public:
    enum ConnectionType : int32_t { Plain = 1, Tls = 2, SshChannel = 3 };
    // Which transport performs an operation.
    enum class Route { Plain, Tls, SshChannel, SshTransport };

    static Socket2 *createNewSocket2(int32_t callerTag);
    ~Socket2() override;

    // ----- routing: T through the tunnel first, C own channel first, L TLS first -----
    Route routeT();
    Route routeC() const;
    Route routeL() const;
    SshTransport *getSshTransport();
    int32_t getSshChannelNum() const;
    int32_t connectionType() const { return m_connectionType; }

    // ----- sending -----
    bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log) override;
    bool sendBytes2(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, bool noWait, uint32_t timeoutMs,
                    uint32_t &sent, LogBase &log, SocketParams &sp);
    bool sendDb(const DataBuffer &db, uint32_t chunkSize, bool noWait, uint32_t timeoutMs, uint32_t &sent, LogBase &log,
                SocketParams &sp);
    bool sendString2(const StringBuffer &text, uint32_t chunkSize, uint32_t timeoutMs, uint32_t &sent, LogBase &log,
                     SocketParams &sp);
    bool sendString(const StringBuffer &text, uint32_t chunkSize, uint32_t timeoutMs, LogBase &log, SocketParams &sp);
    bool sendBytesMinTimeout(const unsigned char *bytes, uint32_t count, uint32_t timeoutMs, LogBase &log,
                             SocketParams &sp);
    bool sendBytesLogPartial(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, uint32_t timeoutMs,
                             LogBase &log, SocketParams &sp);
    bool sendOnSocketFromSource(DataSource &source, uint32_t chunkSize, uint32_t timeoutMs, LogBase &log,
                                SocketParams &sp, PerformanceMon *perfMon, bool reportProgress, uint32_t &bytesPerSec,
                                uint64_t &totalSent, int64_t expectedTotal, int32_t &percentDone,
                                DataBuffer *lastBytes);
    bool sendZlibFromSource(DataSource &source, LogBase &log, SocketParams &sp);

    // ----- receiving -----
    bool receiveBytes2(DataBuffer &buf, uint32_t maxBytes, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool receiveAtLeast(DataBuffer &buf, uint32_t minSize, uint32_t maxPerRead, uint32_t timeoutMs, SocketParams &sp,
                        LogBase &log);
    bool readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &count, bool &endOfStream, _zdIoParams &params,
                   uint32_t timeoutMs, LogBase &log) override;
    bool _readSourceDb(DataBuffer &out, bool &endOfStream, _zdIoParams &params, uint32_t chunkHint, uint32_t timeoutMs,
                       LogBase &log) override;
    bool endOfStream() override;
    DataBufferView *getPendingBuffer() override { return &m_readAhead; }
    bool receiveMoreBytes(DataBuffer &buf, uint32_t maxBytes, uint32_t timeoutMs, _zdIoParams &params,
                          LogBase &log) override;
    bool isSourceConnected(LogBase &log) override { return isConnected(true, log); }
    void receiveToOutput(_zdOutput &out, uint32_t recvSize, PerformanceMon *perf, bool &outputFailed,
                         uint32_t &bytesPerSec, uint64_t &total, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    void receiveToOutputMax(_zdOutput &out, uint64_t maxBytes, uint32_t recvSize, PerformanceMon *perf,
                            bool &outputFailed, uint32_t &bytesPerSec, uint64_t &total, uint32_t timeoutMs,
                            SocketParams &sp, LogBase &log);
    // Reads up to a match hold at most maxBytes, the match included (see ReadUntilMatchSrc).
    bool readUntilMatchStr(XString &match, XString &received, uint64_t maxBytes, const char *charset,
                           uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool readUntilMatchSb(const StringBuffer &match, StringBuffer &received, uint64_t maxBytes, uint32_t timeoutMs,
                          SocketParams &sp, LogBase &log);
    bool readUntilEitherMatch(const char *match1, const char *match2, DataBuffer &buf, uint64_t maxBytes,
                              uint32_t timeoutMs, SocketParams &sp, LogBase &log);

    // ----- read-ahead -----
    uint32_t getReadAheadSize() { return m_readAhead.getViewSize(); }
    void takeReadAhead(DataBuffer &out);
    void copyReadAhead(DataBuffer &out);
    void pushReadAhead(const unsigned char *bytes, uint32_t n);
    void clearReadAhead();

    // ----- state, waits, closing -----
    // The stream side keeps its own answer.
    using _zdStreamIo::isConnected;
    bool isConnected(bool checkChannel, LogBase &log);
    // Bytes received and not read yet: in the read-ahead, or still with the system.
    bool hasUnreadBytes();
    bool waitForData(SocketParams &sp, LogBase &log);
    bool waitReadable(uint32_t maxWaitMs, SocketParams &sp, LogBase &log);
    bool waitForRenegotiation(uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    void close(bool forceClose, bool sendCloseNotify, uint32_t maxWaitMs, LogBase &log, ProgressMonitor *pm);
    void closeWithoutLog(bool forceClose, bool sendCloseNotify, uint32_t maxWaitMs, ProgressMonitor *pm);
    void forceCloseConnection(LogBase &log);

    // ----- settings and pass-through operations -----
    void setIdleTimeoutMs(uint32_t ms) { m_idleTimeoutMs = ms; }
    uint32_t getIdleTimeoutMs() const { return m_idleTimeoutMs; }
    bool setTcpNoDelay(bool on, LogBase &log);
    bool getTcpNoDelay() const { return m_tcpNoDelay; }
    void logSocketOptions(LogBase &log);
    void setRecvBufSize(uint32_t size, LogBase &log);
    void setSendBufSize(uint32_t size, LogBase &log);
    void storeRecvBufSize(uint32_t size, LogBase &log);
    void storeSendBufSize(uint32_t size, LogBase &log);
    void setReuseAddr(bool on);
    bool setKeepAlive(bool on, LogBase &log);
    void setRecvThrottle(int32_t bytesPerSec);
    void setSendThrottle(int32_t bytesPerSec);
    void setPerfEvents(bool on);
    bool getPerfEvents() const { return m_plain.m_rateEvents; }
    void beginPerfChunk(bool receiving, LogBase &log);
    void endPerfChunk(bool receiving, ProgressMonitor *pm, LogBase &log);
    void resetPerfMon(bool receiving, LogBase &log);
    void forcePerfUpdate(bool receiving, ProgressMonitor *pm, LogBase &log);
    bool getLocalAddress(StringBuffer &ip, int32_t &port, LogBase &log);
    bool getPeerAddress(StringBuffer &ip, int32_t &port);
    bool getLocalIp(XString &text, LogBase &log);
    int32_t getLocalPort(LogBase &log);
    bool getPeerIp(XString &text);
    int32_t getPeerPort();
    bool getRemoteAddressText(StringBuffer &text);
    bool isSocketInvalid();
    int getSocketHandle();
    bool addToFdSet(ZandrelFdSet &set, int32_t id);
    bool isSetInFdSet(ZandrelFdSet &set);
    bool socketExists(LogBase &log);
    ZandrelSocket *getUnderlyingSocket();
    bool isListening() const { return m_connectionType == Plain && m_plain.isListening(); }
    void setSocketSerialNumber(uint32_t n) { m_plain.setSerialNumber(n); }
    bool listenAnyPort(_clsTcp &settings, LogBase &log);
    bool listenOnPortExclusive(_clsTcp &settings, int32_t port, LogBase &log);
    bool listenInPortRange(_clsTcp &settings, int32_t first, int32_t last, int32_t backlog, LogBase &log);
    bool bindAndListen(_clsTcp &settings, int32_t &port, int32_t backlog, SocketParams &sp, LogBase &log);
    bool dnsLookup(const StringBuffer &host, uint32_t timeoutMs, SocketParams &sp, LogBase &log, XString &ipText);
    bool isTls() const { return m_connectionType == Tls; }
    // The TLS channel of a TLS connection, or null.
    SChannelZandrel *getTlsChannel() { return m_connectionType == Tls ? m_tls : nullptr; }
    // The TLS peer's certificates added to certList (when given) and its leaf (borrowed);
    // null when the connection is not TLS.
    Certificate *getRemoteServerCerts(SystemCerts *certList, LogBase &log);
    bool hasSshTunnel() const { return m_sshTransport != nullptr; }
    bool usesSshTunnel() const { return m_sshTransport != nullptr; }
    bool isDirectTls() const { return m_connectionType == Tls; }
    void logConnectionType(LogBase &log);

    // ----- opening -----
    bool socket2Connect(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, uint32_t idleTimeoutMs,
                        SocketParams &sp, LogBase &log);
    bool connect2(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, SocketParams &sp, LogBase &log);
    bool socks4Connect(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, SocketParams &sp,
                       LogBase &log);
    bool socks5Connect(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, SocketParams &sp,
                       LogBase &log);
    bool convertToTls(StringBuffer &host, _clsTls &settings, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    // Back to plain TCP after a close_notify; the TCP connection stays.
    bool ConvertFromTls(uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    Socket2 *acceptNextConnectionHB(bool useTls, _clsTls &settings, bool acceptFlag, uint32_t maxWaitMs,
                                    SocketParams &sp, LogBase &log);

    // ----- TLS server and renegotiation (Socket2TlsServer.cpp) -----
    // The chain (with its private key) a TLS listener presents; drops any connection.
    bool setTlsServerCert(SharedCertChain *chain, LogBase &log);
    // Client certificates a TLS server received and verified; borrowed.
    int32_t getNumReceivedClientCerts();
    Certificate *getReceivedClientCert(int32_t index, LogBase &log);
    // The authorities whose client certificates a TLS server asks for and accepts.
    int32_t getNumAcceptableClientCaDns();
    bool getAcceptableClientCaDn(int32_t index, StringBuffer &out);
    void addAcceptableClientCaDn(const char *dn, LogBase &log);
    // A new handshake on this TLS connection, under both locks.
    bool socket2_tlsRenegotiate(_clsTls &settings, uint32_t timeoutMs, LogBase &log, SocketParams &sp);

    // ----- SSH tunnel (Socket2Ssh.cpp) -----
    bool sshTunnel(StringBuffer &host, int32_t port, _clsTcp &settings, LogBase &log, SocketParams &sp);
    bool sshAuthenticatePw(XString &user, XString &password, LogBase &log, SocketParams &sp);
    // keyArg: a password to try after the key, or null.
    bool sshAuthenticatePk(XString &user, const char *keyArg, _zdPublicKey &key, LogBase &log, SocketParams &sp);
    bool sshOpenChannel(StringBuffer &host, int32_t port, uint32_t maxPacketSize, SshReadParams &rp,
                        SocketParams &sp, LogBase &log);
    bool sshCloseChannel(SshReadParams &rp, SocketParams &sp, LogBase &log);
    bool sshCloseTunnel(SocketParams &sp, LogBase &log);
    // A new Socket2 sharing the tunnel, without a channel; one reference for the caller.
    Socket2 *cloneForNewSshChannel(LogBase &log);
    // The caller's reference passes to this object.
    void setSshTunnel(SshTransport *transport, int32_t channelNum);
    void clearSshTunnel();
    SshTransport *takeSshTransport();
    void releaseSshTunnel(SocketParams &sp, LogBase &log);
    void setSshChannelNum(int32_t n);

private:
    Socket2() = default;
    // The TLS channel, created when first needed; null (logged) when memory runs out.
    SChannelZandrel *ensureTlsChannel(LogBase &log);
    // acceptNextConnectionHB's TLS road: a new TLS Socket2 from the listener.
    Socket2 *acceptTlsConnection(_clsTls &settings, uint32_t maxWaitMs, SocketParams &sp, LogBase &log);
    // The SSH branches of the routed operations (Socket2Ssh.cpp).
    bool sshSend(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, bool noWait, uint32_t timeoutMs,
                 uint32_t &sent, SocketParams &sp, LogBase &log);
    bool sshReceive(DataBuffer &buf, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool sshIsConnected(bool checkChannel, LogBase &log);
    bool sshWaitForData(uint32_t maxWaitMs, SocketParams &sp, LogBase &log);
    void sshClose(ProgressMonitor *pm, LogBase &log);
    void sshForceClose(LogBase &log);
    // The TLS branches of the routed operations (Socket2Tls.cpp).
    bool tlsSend(const unsigned char *bytes, uint32_t count, bool noWait, uint32_t timeoutMs, uint32_t &sent,
                 SocketParams &sp, LogBase &log);
    bool tlsReceive(DataBuffer &buf, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool tlsWaitForData(uint32_t maxWaitMs, SocketParams &sp, LogBase &log);
    void tlsReceiveToOutput(_zdOutput &out, uint64_t maxBytes, bool &outputFailed, uint32_t &bytesPerSec,
                            uint64_t &total, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    // The TCP socket under the route: the plain one, or the TLS channel's; null for SSH.
    ZandrelSocket *carrier(Route r);
    bool sshAuthFailed(const char *error, const char *lostText, SocketParams &sp, LogBase &log);
    // connect2 through the tunnel: a direct-tcpip channel to host:port, TLS inside it when asked.
    bool sshConnect2(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, SocketParams &sp,
                     LogBase &log);
    // TLS over this object's SSH channel: the tunnel moves into a Socket2 under the
    // TLS channel. On failure the channel is closed and the tunnel comes back.
    bool tlsOverSshTunnel(StringBuffer &host, _clsTls &settings, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    // A TLS connection whose records run through an SSH channel.
    bool isTlsInSshTunnel();
    // The tunnel under the TLS channel becomes this object's own again, with its channel.
    bool takeTunnelBack(LogBase &log);
    bool checkTag() const;
    // The message of a road whose transport this connection does not have (no TLS channel, no SSH tunnel).
    static bool transportUnavailable(Route route, LogBase &log);
    bool sendRest(const unsigned char *bytes, uint32_t count, uint32_t sent, uint32_t chunkSize, uint32_t timeoutMs,
                  LogBase &log, SocketParams &sp);
    bool abortedAfterSend(SocketParams &sp, const char *text, LogBase &log);
    // After a SOCKS or CONNECT tunnel: TCP_NODELAY, then TLS when asked.
    bool afterTunnel(StringBuffer &host, bool useTls, _clsTls &settings, SocketParams &sp, LogBase &log,
                     const char *tlsFailText, bool closeOnTlsFailure);
    // The send of every order-C road, with the abort check after it.
    bool sendRouted(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, bool noWait, uint32_t timeoutMs,
                    uint32_t &sent, LogBase &log, SocketParams &sp, const char *abortText);

    // The reference-counted object's tag, checked by the operations that must not run on a freed object.
    uint32_t m_objectTag = kRcTag;
    ZandrelCritSec m_receiveLock;
    ZandrelCritSec m_sendLock;
    ZandrelCritSec m_readAheadLock;
    DataBufferView m_readAhead;
    DataBuffer m_pendingBytes;
    ZandrelSocket m_plain;
    bool m_tcpNoDelay = false;
    uint32_t m_idleTimeoutMs = 30000;
    SshTransport *m_sshTransport = nullptr;
    // The TLS channel, owned; it holds the connection taken over from m_plain.
    SChannelZandrel *m_tls = nullptr;
    int32_t m_sshChannelNum = -1;
    int32_t m_connectionType = Plain;
};
