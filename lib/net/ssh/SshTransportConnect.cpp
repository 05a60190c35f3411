// Opening the TCP connection (directly, through SOCKS or an HTTP proxy),
// the identification exchange and the order of the initial set-up.
#include <new>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "net/socket/HttpProxyClient.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocksClient.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/ZandrelSocket.h"
#include "net/ssh/SshTransport.h"

bool SshTransport::sshConnectAndSetup(_clsTcp &settings, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    return sshConnect(settings, sp, log) && sshSetupConnection(settings, sp, log);
}

bool SshTransport::connectRoad(_clsTcp &settings, ZandrelSocket &sock, SocketParams &sp, LogBase &log)
{
    if (settings.get_SocksVersion() == 4)
        return SocksClient::Socks4Connect(sock, m_hostname, static_cast<int32_t>(m_port), m_idleTimeoutMs, settings,
                                          sp, log);
    if (settings.get_SocksVersion() == 5)
        return SocksClient::Socks5Connect(sock, m_hostname, static_cast<int32_t>(m_port), m_idleTimeoutMs, settings,
                                          sp, log);
    XString proxy;
    settings.get_HttpProxyHostname(proxy);
    if (!proxy.isEmpty() && settings.get_HttpProxyPort() != 0)
        return HttpProxyClient::httpProxyConnect(false, sock, m_hostname, static_cast<int32_t>(m_port),
                                                 m_idleTimeoutMs, settings, sp, log);
    return sock.connectSocket(m_hostname, static_cast<int32_t>(m_port), settings, sp, log);
}

bool SshTransport::useSshTunnel(SshTransport *other)
{
    CritSecExitor lock(this);
    return other && other != this && m_endpoint.useSshTransport(other);
}

bool SshTransport::openTunnelChannel(StringBuffer &host, uint32_t port, SshChannelInfo &channelInfo, SocketParams &sp,
                                     LogBase &log)
{
    CritSecExitor lock(this);
    return m_endpoint.openSshChannel(host, static_cast<int32_t>(port), 4096, channelInfo, sp, log);
}

bool SshTransport::sshConnect(_clsTcp &settings, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sshConnect");
    sp.clearResultFlags();
    m_isRekey = m_authenticated = m_strictKex = m_hasServerSigAlgs = false;
    m_serverSigAlgs.clear();
    m_rekeyStep = RekeyStep::None;
    m_gexRequestPending = m_newKeysSent = false;
    // Through another transport's tunnel the road is a channel of it.
    if (m_endpoint.hasTunnelSocket()) {
        SshChannelInfo channel;
        if (!openTunnelChannel(m_hostname, m_port, channel, sp, log)) {
            log.logError("Failed to establish initial TCP/IP connection");
            return false;
        }
    } else {
        m_endpoint.releaseConnection();
        ZandrelSocket *sock = new (std::nothrow) ZandrelSocket();
        if (!sock || !connectRoad(settings, *sock, sp, log)) {
            delete sock;
            log.logError("Failed to establish initial TCP/IP connection");
            log.logDataSb("hostname", m_hostname);
            log.logDataLong("port", static_cast<int32_t>(m_port));
            return false;
        }
        m_endpoint.setOwnedSocket(sock);
    }
    log.logInfo("Established TCP/IP connection with SSH server");
    m_messageTrace.clear();
    m_endpoint.setTcpNoDelay(true, log);
    trace("TRAN* ", "Established TCP/IP connection with SSH server", "\r\n");
    return true;
}

// One line up to its LF, bounded: a version line of at most 255 bytes and
// at most 64 KiB of other lines before it.
bool SshTransport::readVersionLine(DataBuffer &line, uint32_t &skipped, SocketParams &sp, LogBase &log)
{
    line.clearData();
    while (line.isEmpty() || line.lastByte() != '\n') {
        uint32_t got = 0;
        if (!m_endpoint.readToBuffer(1, line, m_idleTimeoutMs, sp, log, got))
            return false;
        const bool isVersion = line.getSize() >= 4 && line.beginsWithBytes("SSH-", 4);
        if (isVersion && line.getSize() > kMaxVersionLine) {
            log.logError("The server's identification line is longer than 255 bytes.");
            return false;
        }
        if (!isVersion && skipped + line.getSize() > kMaxPreVersionBytes) {
            log.logError("More than 64 KiB of lines came before the server's identification line.");
            return false;
        }
    }
    return true;
}

bool SshTransport::readServerVersion(SocketParams &sp, LogBase &log)
{
    m_serverVersion.clear();
    DataBuffer line;
    uint32_t skipped = 0;
    for (;;) {
        if (!readVersionLine(line, skipped, sp, log)) {
            log.logError("Failed to read initial server version string");
            StringBuffer received;
            for (uint32_t i = 0; i < line.getSize(); ++i) {
                const unsigned char c = line.byteAt(i);
                if (c >= 127 || c < 32) {
                    static const char kHex[] = "0123456789ABCDEF";
                    const char esc[5] = {'\\', 'x', kHex[c >> 4], kHex[c & 15], 0};
                    received.append(esc);
                } else {
                    received.appendChar(static_cast<char>(c));
                }
            }
            log.logDataSb("bytesReceived", received);
            return false;
        }
        StringBuffer text;
        text.appendN(reinterpret_cast<const char *>(line.getData()), line.getSize());
        log.logDataSb("initialDataFromSshServer", text);
        if (line.beginsWithBytes("SSH-", 4)) {
            text.trimTrailingCrlf();
            m_serverVersion.append(text.getString());
            return true;
        }
        skipped += line.getSize();
    }
}

bool SshTransport::checkServerVersion(LogBase &log)
{
    const StringBuffer &v = m_serverVersion;
    if (v.beginsWith("SSH-1") && !v.beginsWith("SSH-1.99")) {
        log.logError("The older SSH v1.* protocol is not supported.");
        log.logError("Zandrel only implements the SSH v2.0 (or greater) protocol.");
        return false;
    }
    if (v.containsSubstring("FlowSsh") || v.containsSubstring("XFB.Gateway") ||
        v.containsSubstring("RemotelyAnywhere")) {
        log.logInfo("Preference automatically given to RSA host key algorithm for some servers...");
        m_preferRsaHostKeyAlgorithm = true;
    }
    if (v.containsSubstring("F-SECURE")) {
        for (const char *bug : {"2.1.0", "2.2.0", "2.3.0", "2.0.", "2.1 "}) {
            if (v.containsSubstring(bug)) {
                log.logInfo("Server has SSH-2 HMAC bug.");
                m_fsecureHmacBug = true;
                break;
            }
        }
    }
    for (const char *old : {"SSH-2.0-OpenSSH_4.0", "SSH-2.0-OpenSSH_4.1", "SSH-2.0-OpenSSH_4.2", "SSH-2.0-OpenSSH_3."})
        if (v.containsSubstring(old))
            m_ctrCiphersFirst = false;
    for (const char *modern : {"OpenSSH_7", "OpenSSH_6", "OpenSSH_8", "OpenSSH_9"})
        if (v.containsSubstring(modern))
            m_oldStyleGexRequest = false;
    trace("TRAN< ", v.getString(), "\r\n");
    log.logDataSb("serverVersion", v);
    return true;
}

bool SshTransport::readSkippingIgnore(DataBuffer &payload, const char *tag, const char *error, SocketParams &sp,
                                      LogBase &log)
{
    for (;;) {
        if (!readSshPacket(payload, false, 0, sp, log)) {
            sp.logSocketResults(tag, log);
            log.logError(error);
            return false;
        }
        if (payload.isEmpty())
            continue;
        const unsigned char type = payload.firstByte();
        StringBuffer name;
        sshMsgTypeName(type, name);
        trace("TRAN< ", name.getString(), "\r\n");
        // Under the strict exchange nothing but its own messages may come before the first NEWKEYS.
        if (m_strictKex && (type == 2 || type == 4)) {
            log.logError("The strict key exchange allows no other message before NEWKEYS.");
            log.logDataSb("msgType", name);
            return failExchange(2, "Unexpected message during the strict key exchange", sp, log);
        }
        if (type == 2 || type == 4) {
            if (log.m_verboseLogging)
                log.logInfo(type == 2 ? "Received SSH2_MSG_IGNORE" : "Received SSH2_MSG_DEBUG");
            continue;
        }
        return true;
    }
}

bool SshTransport::failExchange(uint32_t reason, const char *description, SocketParams &sp, LogBase &log)
{
    sendDisconnect(reason, description, sp, log);
    return false;
}

bool SshTransport::sshSetupConnection(_clsTcp &, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sshSetupConnection");
    sp.clearResultFlags();
    log.logDataSb("clientIdentifier", m_clientVersion);
    log.logInfo("Sending client identifier...");
    StringBuffer ident(m_clientVersion.getString());
    ident.append("\r\n");
    uint32_t sent = 0;
    if (!m_endpoint.sendBytes2(reinterpret_cast<const unsigned char *>(ident.getString()), ident.getSize(), 4096,
                               false, m_idleTimeoutMs, sent, log, sp)) {
        log.logError("Failed to send initial protocol version string ");
        return false;
    }
    log.logInfo("Done sending client identifier.");
    trace("TRAN> ", m_clientVersion.getString(), "\r\n");
    log.logInfo("Reading server version...");
    if (!readServerVersion(sp, log) || !checkServerVersion(log))
        return false;
    if (!sendKexInit(sp, log))
        return false;
    DataBuffer payload;
    if (!readSkippingIgnore(payload, "sshConnect1", "Failed to read 1st key exchange packet", sp, log))
        return false;
    if (!processServerKexInit(payload, log))
        return failExchange(3, "No common key exchange algorithms", sp, log);
    // Packets dropped or slipped in ahead of the KEXINIT would shift the sequence numbers (Terrapin).
    if (m_strictKex && m_in.sequence() != 1) {
        log.logError("The strict key exchange requires the server's KEXINIT to be its first packet.");
        return failExchange(2, "Unexpected message during the strict key exchange", sp, log);
    }
    return runKeyExchange(sp, log) && exchangeNewKeys(sp, log);
}

bool SshTransport::sendNewKeys(const char *info, SocketParams &sp, LogBase &log)
{
    DataBuffer newKeys;
    newKeys.appendChar(21);
    log.logInfo(info);
    if (!sendMessage("NEWKEYS", nullptr, newKeys, sp, log)) {
        log.logError("Error sending newkeys to server");
        return false;
    }
    // Until the new keys are in force nothing else may go out.
    m_newKeysSent = true;
    if (m_strictKex)
        m_out.resetSequence();
    log.logInfo("Expecting newkeys from server...");
    return true;
}

bool SshTransport::newKeysInForce(SocketParams &sp, LogBase &log)
{
    trace("TRAN* ", "SSH Key Exchange Success.", "\r\n");
    log.logInfo("SSH Key Exchange Success.");
    m_newKeysSent = false;
    if (m_strictKex)
        m_in.resetSequence();
    // The connection must not run on with a missing or unkeyed cipher.
    if (!installNewKeys(log)) {
        log.logError("Failed to install the new keys.");
        terminateEndpoint(sp, log);
        sp.m_connectionClosed = true;
        return false;
    }
    m_holdBack = false;
    return flushHeldBack(sp, log);
}

bool SshTransport::exchangeNewKeys(SocketParams &sp, LogBase &log)
{
    if (!sendNewKeys("Sending newkeys to server...", sp, log))
        return false;
    DataBuffer payload;
    if (!readSkippingIgnore(payload, "sshNewKeys", "Failed to read newkeys response", sp, log))
        return false;
    if (payload.firstByte() != 21) {
        log.logError("Expected newkeys message");
        log.logDataLong("received", payload.firstByte());
        return failExchange(2, "Expected NEWKEYS", sp, log);
    }
    return newKeysInForce(sp, log);
}
