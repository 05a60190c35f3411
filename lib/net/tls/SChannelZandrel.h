// One TLS connection: the transport (TlsEndpoint) joined with the engine
// state (TlsProtocol), with the checks of the server's certificate that a
// client makes before any application data goes out.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "net/socket/TlsEndpoint.h"
#include "net/socket/ZandrelSocket.h"
#include "net/tls/TlsProtocol.h"

class Certificate;
class DataBuffer;
class SharedCertChain;
class Socket2;
class LogBase;
class SocketParams;
class SystemCerts;
class TlsSessionInfo;
class ZandrelFdSet;
class _clsTcp;
class _clsTls;

class SChannelZandrel : public ZandrelObject {
public:
    SChannelZandrel();
    ~SChannelZandrel() override;
    SChannelZandrel(const SChannelZandrel &) = delete;
    SChannelZandrel &operator=(const SChannelZandrel &) = delete;

    // TCP connect to host:port, then the client handshake and the certificate checks.
    bool connectImplicitSsl(StringBuffer &host, int32_t port, _clsTls &settings, uint32_t maxWaitMs, SocketParams &sp,
                            LogBase &log);
    // The client handshake over a connection already made (taken over from sock).
    bool convertToTls(StringBuffer &host, _clsTls &settings, ZandrelSocket &sock, uint32_t maxWaitMs,
                      SocketParams &sp, LogBase &log);

    // The client handshake and the certificate checks over a channel of an SSH
    // tunnel: the tunnel becomes the endpoint's transport (SChannelSshTunnel.cpp).
    bool connectOverSshTunnel(StringBuffer &host, _clsTls &settings, Socket2 &tunnel, uint32_t maxWaitMs,
                              SocketParams &sp, LogBase &log);

    // --- The server side (SChannelAccept.cpp) ---
    // Accepts the next connection of the listener and runs the server
    // handshake with the listening channel's chain (and this channel's
    // acceptable CA names).
    bool scAcceptConnection(_clsTls &settings, ZandrelSocket &listener, SChannelZandrel &listening, uint32_t maxWaitMs,
                            SocketParams &sp, LogBase &log);
    // Takes a reference to the chain this channel presents as a server and drops any connection.
    bool setServerCertChain(SharedCertChain *chain, LogBase &log);
    SharedCertChain *getServerCertChain() const { return m_serverCertChain; }
    // The first certificate of the own chain, or null.
    Certificate *getOwnCertificate(LogBase &log);
    // The client's certificates, once the handshake that received them has completed.
    int32_t numReceivedClientCerts();
    Certificate *getReceivedClientCert(int32_t index, LogBase &log);
    int32_t numAcceptableCaNames();
    bool getAcceptableCaName(int32_t index, StringBuffer &out);
    void addAcceptableCaName(const char *name);

    // With verification on: the chain ends at a trust anchor of this side and the leaf names the host.
    bool checkServerCert(bool requireVerify, SystemCerts *sources, SocketParams &sp, LogBase &log);
    bool checkServerCertRequirement(SocketParams &sp, LogBase &log);
    // Name SubjectDN, IssuerDN, SubjectCN or IssuerCN (any case), and the exact value; null clears both.
    void setServerCertRequirement(const char *name, const char *value);
    void getServerCertRequirement(StringBuffer &name, StringBuffer &value) const;

    bool sendBytes(const unsigned char *data, uint32_t len, bool noWait, uint32_t maxWaitMs, uint32_t &sent,
                   LogBase &log, SocketParams &sp);
    bool scReceiveBytes(DataBuffer &out, uint32_t maxWaitMs, bool stopAfterReneg, bool &renegotiated,
                        SocketParams &sp, LogBase &log, bool &endOfSession);
    bool shutdownChannel(bool forceClose, bool sendCloseNotify, uint32_t maxWaitMs, LogBase &log,
                         ProgressMonitor *pm);
    void terminateAndReset(LogBase &log);
    // As terminateAndReset, but the acceptable CA names stay for the next accept.
    void terminateForAccept(LogBase &log);

    // The server's leaf of the last client handshake (no new reference), or null.
    Certificate *getServerCert() const { return m_serverCert; }
    bool isServerCertVerified() const { return m_serverCertVerified; }
    bool isRenegotiating() const { return m_protocol.m_renegotiating; }
    bool isSessionResumed() const { return m_protocol.isSessionResumed(); }
    bool saveSessionInfo(TlsSessionInfo &info) { return m_protocol.saveSessionInfo(info); }
    bool isConnected(LogBase &log) { return m_endpoint.isConnected(log); }
    // True when bytes can be read now, without waiting.
    bool waitForData(SocketParams &sp, LogBase &log) { return m_endpoint.waitForData(sp, log); }
    // True at once when bytes wait in the endpoint, else waits up to maxWaitMs for some.
    bool waitForDataMs(uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
    {
        return m_endpoint.waitReadable(maxWaitMs, sp, log);
    }
    bool hasTunnel() { return m_endpoint.hasTunnelSocket(); }
    TlsProtocol &protocol() { return m_protocol; }
    TlsEndpoint &endpoint() { return m_endpoint; }

    // Adds every certificate of the server's Certificate message to sources
    // (when given) and returns the server's leaf (no new reference), or null.
    Certificate *getRemoteServerCerts(SystemCerts *sources, LogBase &log);

    // --- Forwards to the protocol and the endpoint ---
    bool checkParamTags() { return m_protocol.checkParamTags(); }
    bool getPerfEvents() { return m_endpoint.getPerfEvents(); }
    void setPerfEvents(bool on) { m_endpoint.setPerfEvents(on); }
    void setRecvThrottle(int32_t bytesPerSec) { m_endpoint.setRecvThrottle(bytesPerSec); }
    void setSendThrottle(int32_t bytesPerSec) { m_endpoint.setSendThrottle(bytesPerSec); }
    bool setKeepAlive(bool on, LogBase &log) { return m_endpoint.setKeepAlive(on, log); }
    bool isSocketInvalid() { return m_endpoint.isSocketInvalid(); }
    bool socketExists(LogBase &log) { return m_endpoint.socketExists(log); }
    bool getSockName(StringBuffer &ip, int32_t &port, LogBase &log) { return m_endpoint.getSockName(ip, port, log); }
    bool getPeerName(StringBuffer &ip, int32_t &port) { return m_endpoint.getPeerName(ip, port); }
    // Without a use count; created when missing.
    ZandrelSocket *getSocket() { return m_endpoint.getSocketNoLock(); }
    void setTunnelSocket(Socket2 *tunnel) { m_endpoint.setTunnelSocket(tunnel); }
    bool initiateRenegotiate(_clsTls &settings, uint32_t timeoutMs, LogBase &log, SocketParams &sp)
    {
        return m_protocol.initiateRenegotiate(m_endpoint, settings, timeoutMs, log, sp);
    }
    bool sendCloseNotify(uint32_t timeoutMs, SocketParams &sp, LogBase &log)
    {
        return m_protocol.sendCloseNotify(m_endpoint, timeoutMs, sp, log);
    }

    // On the endpoint's socket; without one "No socket connection." and nothing done.
    bool listenOnPort(_clsTcp &settings, int32_t &port, int32_t backlog, SocketParams &sp, LogBase &log)
    {
        SocketUse s(m_endpoint, &log);
        return s && s->listenOnPort(settings, port, backlog, sp, log);
    }
    void setTcpNoDelay(bool on, LogBase &log) { if (SocketUse s(m_endpoint, &log); s) s->setTcpNoDelay(on, log); }
    void storeSendBufSize(uint32_t n, LogBase &log)
    {
        if (SocketUse s(m_endpoint, &log); s)
            s->storeSendBufSize(n, log);
    }
    void storeRecvBufSize(uint32_t n, LogBase &log)
    {
        if (SocketUse s(m_endpoint, &log); s)
            s->storeRecvBufSize(n, log);
    }
    void setSendBufSize(uint32_t n, LogBase &log) { if (SocketUse s(m_endpoint, &log); s) s->setSendBufSize(n, log); }
    void setRecvBufSize(uint32_t n, LogBase &log) { if (SocketUse s(m_endpoint, &log); s) s->setRecvBufSize(n, log); }
    void logSocketOptions(LogBase &log) { if (SocketUse s(m_endpoint, &log); s) s->socketOptions(log); }

    // On the endpoint's socket; without one nothing happens, silently.
    void beginPerfChunk(bool recv, LogBase &log) { if (SocketUse s(m_endpoint); s) s->beginPerfChunk(recv, log); }
    void endPerfChunk(bool recv, ProgressMonitor *pm, LogBase &log)
    {
        if (SocketUse s(m_endpoint); s)
            s->endPerfChunk(recv, pm, log);
    }
    void resetPerfMon(bool recv, LogBase &log) { if (SocketUse s(m_endpoint); s) s->resetPerfMon(recv, log); }
    void forcePerfUpdate(bool recv, ProgressMonitor *pm, LogBase &log)
    {
        if (SocketUse s(m_endpoint); s && pm)
            s->forcePerfUpdate(recv, pm, log);
    }
    void setReuseAddr(bool on) { if (SocketUse s(m_endpoint); s) s->setReuseAddr(on); }
    bool addToFdSet(ZandrelFdSet &set, int32_t id) { SocketUse s(m_endpoint); return s && s->addToFdSet(set, id); }
    int getSocketHandle() { SocketUse s(m_endpoint); return s ? s->getSocketHandle() : -1; }
    bool isSetInFdSet(ZandrelFdSet &set) { SocketUse s(m_endpoint); return s && s->isSetInFdSet(set); }
    bool getRemoteIpAddress(StringBuffer &out)
    {
        out.clear();
        SocketUse s(m_endpoint);
        return s && out.appendSb(s->remoteAddressText());
    }

private:
    // The endpoint's socket, held with a use count for one operation; false,
    // and "No socket connection." when a log is given, without one.
    class SocketUse {
    public:
        explicit SocketUse(TlsEndpoint &ep, LogBase *log = nullptr);
        ~SocketUse();
        SocketUse(const SocketUse &) = delete;
        SocketUse &operator=(const SocketUse &) = delete;
        explicit operator bool() const { return m_socket != nullptr; }
        ZandrelSocket *operator->() const { return m_socket; }

    private:
        TlsEndpoint &m_ep;
        ZandrelSocket *m_socket;
    };

    // The handshake and checks after the transport is up; failText names the entry in the log.
    bool handshakeAndCheck(StringBuffer &host, _clsTls &settings, uint32_t maxWaitMs, SocketParams &sp,
                           LogBase &log, const char *suffix);
    void releaseServerCert();
    // The server handshake over the connection the endpoint holds.
    bool serverHandshakeOnEndpoint(_clsTls &settings, SharedCertChain *chain, uint32_t maxWaitMs, SocketParams &sp,
                                   LogBase &log);

    TlsEndpoint m_endpoint;
    TlsProtocol m_protocol;
    bool m_serverCertVerified = false;
    Certificate *m_serverCert = nullptr;
    // The chain (with its private key) presented as a server.
    SharedCertChain *m_serverCertChain = nullptr;
    // Certificates handed out by getReceivedClientCert, released with the channel.
    ExtPtrArray m_clientCertObjects;
    // The host the caller connected to: what the certificate must name.
    StringBuffer m_host;
    StringBuffer m_reqName;
    StringBuffer m_reqValue;
};
