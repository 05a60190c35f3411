/*
 * Opens a connection to a target host through a SOCKS4 or SOCKS5 proxy. Both entry points check
 * settings and target first, then connect the caller's socket to the proxy, send a binary request
 * and read the reply. SOCKS4 needs the target as four address bytes, so the name is resolved
 * before connecting; SOCKS5 can pass the name on for the proxy to resolve. Replies are read to
 * their exact length, so that after success the next byte on the socket belongs to the target.
 */
#include "net/socket/SocksClient.h"

#include <cstdio>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/XString.h"
#include "net/socket/HostnameResolve.h"
#include "net/socket/IpAddressText.h"
#include "net/socket/PortNumber.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/ZandrelSocket.h"

namespace {

constexpr uint32_t kChunk = 2048;

bool sendAll(ZandrelSocket &sock, const DataBuffer &db, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    uint32_t sent = 0;
    return sock.sockSend(db.getData(), db.getSize(), kChunk, false, timeoutMs, sent, log, sp);
}

// True only when all n bytes arrived. Asking for no more than n keeps bytes that follow a reply in
// the stream for the next reader.
bool recvExactly(ZandrelSocket &sock, unsigned char *buf, uint32_t n, uint32_t timeoutMs, SocketParams &sp,
                 LogBase &log)
{
    uint32_t got = 0;
    return sock.sockRecvN_buf(buf, n, timeoutMs, sp, log, got) && got == n;
}

void hostPort(const StringBuffer &host, int32_t port, StringBuffer &out)
{
    out.setSb(host);
    out.appendChar(':');
    out.appendInt(port);
}

bool connectToServer(ZandrelSocket &sock, StringBuffer &socksHost, int32_t socksPort, _clsTcp &settings,
                     SocketParams &sp, LogBase &log, const char *failText)
{
    if (sock.connectSocket(socksHost, socksPort, settings, sp, log))
        return true;
    log.logError(failText);
    log.logDataSb("socksHostname", socksHost);
    log.logDataLong("socksPort", socksPort);
    return false;
}

} // namespace

// An address in dotted form is returned trimmed and without a lookup; other text goes to
// dnsLookup. The flags are cleared first, so they describe this step alone.
bool SocksClient::resolveTargetIpv4(ZandrelSocket &, StringBuffer &targetHost, uint32_t timeoutMs, SocketParams &sp,
                                    LogBase &log, XString &ipText)
{
    sp.clearResultFlags();
    StringBuffer t(targetHost);
    t.trimWhitespace();
    if (isDottedIpv4(t.getString()))
        return ipText.setFromUtf8(t.getString());
    return dnsLookup(t, timeoutMs, sp, log, ipText);
}

bool SocksClient::Socks4Connect(ZandrelSocket &sock, StringBuffer &targetHost, int32_t targetPort, uint32_t timeoutMs,
                                _clsTcp &settings, SocketParams &sp, LogBase &log)
{
    StringBuffer socksHost, user;
    settings.getSocksHostnameAnsi(socksHost);
    settings.getSocksUsernameAnsi(user);
    const int32_t socksPort = settings.get_SocksPort();
    {
        LogContextExitor ctx(log, "SOCKS4");
        log.logDataSb("socksHostname", socksHost);
        log.logDataLong("socksPort", socksPort);
        log.logDataSb("socksUsername", user);
    }
    if (sp.m_progressMonitor) {
        StringBuffer hp;
        hostPort(targetHost, targetPort, hp);
        sp.m_progressMonitor->progressInfo("Socks4Connect", hp.getString());
    }
    // Port 0 or an empty host means no proxy is configured, so the call ends before any lookup or
    // connection.
    if (socksPort == 0 || socksHost.isEmpty()) {
        log.logError("No SOCKS4 hostname and/or port");
        return false;
    }
    // The request carries the target port in 16 bits.
    if (!checkPortInRange(targetPort, "targetPort", log))
        return false;
    XString ip;
    // Resolving before connecting means a failed lookup leaves no proxy connection behind. This
    // step is bounded by the connect timeout from the settings, the request and reply below by
    // timeoutMs.
    if (!resolveTargetIpv4(sock, targetHost, static_cast<uint32_t>(settings.get_ConnectTimeoutMs()), sp, log, ip)) {
        log.logError("DNS lookup of target hostname failed. (for SOCKS4)");
        log.logDataSb("hostname", targetHost);
        return false;
    }
    unsigned char addr[4];
    // Checks the text and yields the four bytes in the order the request carries them.
    if (!scanDottedQuad(ip.getUtf8(), addr)) {
        log.logError("Invalid SOCKS4 destination IP address");
        log.logData("ipAddr", ip.getUtf8());
        return false;
    }
    if (!connectToServer(sock, socksHost, socksPort, settings, sp, log, "Failed to connect to SOCKS4 server."))
        return false;
    // The request is version 4, command 1 (connect), port, address, user name and a closing zero.
    // Port 443 and user "bob" give 04 01 01 BB, four address bytes, then 62 6F 62 00: 12 bytes in
    // all. An empty user name still needs the zero, which ends the field.
    DataBuffer req;
    req.appendChar(4);
    req.appendChar(1);
    req.appendUint16Be(static_cast<uint16_t>(targetPort));
    req.append(addr, 4);
    req.append(user.getString(), user.getSize());
    req.appendChar(0);
    if (!sendAll(sock, req, timeoutMs, sp, log)) {
        log.logError("Failed to send connect request to SOCKS4 server.");
        return false;
    }
    // The reply has a fixed size of 8 bytes. Only the second one decides, 90 meaning granted, but
    // the rest must be read too or it would look like data from the target.
    unsigned char reply[8];
    if (!recvExactly(sock, reply, 8, timeoutMs, sp, log)) {
        log.logError("Failed to receive reply to SOCKS4 connect request.");
        return false;
    }
    if (reply[1] == 90)
        return true;
    log.logError("SOCKS4 connect request denied.");
    log.logDataLong("resultCode", reply[1]);
    return false;
}

// Every check on settings, target and port comes before the connection, so bad input causes no
// network traffic. Name, user and password lengths each travel in a single byte.
bool SocksClient::Socks5Connect(ZandrelSocket &sock, StringBuffer &targetHost, int32_t targetPort, uint32_t timeoutMs,
                                _clsTcp &settings, SocketParams &sp, LogBase &log)
{
    StringBuffer socksHost, user;
    settings.getSocksHostnameAnsi(socksHost);
    settings.getSocksUsernameAnsi(user);
    const int32_t socksPort = settings.get_SocksPort();
    if (socksPort == 0 || socksHost.isEmpty()) {
        log.logError("No SOCKS5 hostname and/or port");
        return false;
    }
    if (sp.m_progressMonitor) {
        StringBuffer hp;
        hostPort(targetHost, targetPort, hp);
        sp.m_progressMonitor->progressInfo("Socks5Connect", hp.getString());
    }
    {
        LogContextExitor ctx(log, "SOCKS5");
        log.logDataSb("socksHostname", socksHost);
        log.logDataLong("socksPort", socksPort);
        log.logDataSb("socksUsername", user);
    }
    StringBuffer target(targetHost);
    target.trimWhitespace();
    if (target.isEmpty()) {
        log.logError("No target hostname for SOCKS5 connection.");
        return false;
    }
    // RFC 1928 length fields are one byte.
    if (target.getSize() > 255) {
        log.logError("SOCKS5 target hostname is longer than 255 bytes.");
        return false;
    }
    // Text made only of digits and dots must scan as an IPv4 address or the call fails. One other
    // character, as in "4host", makes it a name, which is sent to the proxy unresolved.
    bool numeric = true;
    for (uint32_t i = 0; i < target.getSize(); ++i) {
        const char c = target.charAt(i);
        if (!(c == '.' || (c >= '0' && c <= '9')))
            numeric = false;
    }
    unsigned char addr[4] = {};
    if (numeric && !scanDottedQuad(target.getString(), addr)) {
        log.logError("Invalid SOCKS5 destination IP address");
        log.logDataSb("ipAddress3", target);
        return false;
    }
    if (!checkPortInRange(targetPort, "targetPort", log))
        return false;
    if (!connectToServer(sock, socksHost, socksPort, settings, sp, log, "Failed to connect to SOCKS5 server."))
        return false;
    if (socks5Handshake(sock, target, numeric, addr, targetPort, settings, timeoutMs, sp, log))
        return true;
    // A connection that stopped in the middle of the handshake cannot carry the target's traffic,
    // so it is closed here for every failure in socks5Handshake.
    sock.terminateConnection(timeoutMs, sp.m_progressMonitor, log);
    return false;
}

// Runs up to three exchanges in fixed order: choice of method, user name and password if the proxy
// asks for them, then the connect request. Each reply must be fully read before the next message
// is sent.
bool SocksClient::socks5Handshake(ZandrelSocket &sock, const StringBuffer &target, bool ipv4Target,
                                  const unsigned char *ipv4, int32_t targetPort, _clsTcp &settings,
                                  uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    StringBuffer user, password;
    settings.getSocksUsernameAnsi(user);
    settings.getSocksPasswordAnsi(password);
    DataBuffer msg;
    // The same buffer later holds the password, so it is marked secure from the start.
    msg.setSecure(true);
    // The bytes are version 5, the number of methods offered, then the methods: 0 for none and 2
    // for user name and password. Method 2 is offered only when both values are present. The
    // length is passed explicitly because the text contains zero bytes.
    if (!user.isEmpty() && !password.isEmpty()) {
        msg.append("\x05\x02\x00\x02", 4);
    } else {
        log.logInfo("No SOCKS5 username and/or password, requesting No-Authentication...");
        msg.append("\x05\x01\x00", 3);
    }
    if (!sendAll(sock, msg, timeoutMs, sp, log)) {
        log.logError("Failed to send version identifier to SOCKS5 server.");
        return false;
    }
    unsigned char reply[4];
    if (!recvExactly(sock, reply, 2, timeoutMs, sp, log)) {
        log.logError("Failed to receive method-select reply from SOCKS5 server.");
        return false;
    }
    if (reply[1] == 2) {
        log.logInfo("SOCKS5 server selected username/password authentication.");
        // Checked again because a proxy can answer 2 even when only method 0 was offered.
        if (user.isEmpty()) {
            log.logError("SOCKS5 username is empty.");
            return false;
        }
        if (password.isEmpty()) {
            log.logError("SOCKS5 password is empty.");
            return false;
        }
        // A length of 256 would become 0 in the one-byte field and garble the message.
        if (user.getSize() > 255 || password.getSize() > 255) {
            log.logError("SOCKS5 username or password is longer than 255 bytes.");
            return false;
        }
        msg.secureClear();
        // For user "bob" and password "pw" this builds 01 03 62 6F 62 02 70 77. The leading 1 is
        // the version of this sub-protocol, not of SOCKS.
        msg.appendChar(1);
        msg.appendChar(static_cast<unsigned char>(user.getSize()));
        msg.append(user.getString(), user.getSize());
        msg.appendChar(static_cast<unsigned char>(password.getSize()));
        msg.append(password.getString(), password.getSize());
        // The result is kept so that the password is wiped from the buffer whether or not the send
        // worked.
        const bool sent = sendAll(sock, msg, timeoutMs, sp, log);
        msg.secureClear();
        if (!sent) {
            log.logError("Failed to send username/password to SOCKS5 server.");
            return false;
        }
        if (!recvExactly(sock, reply, 2, timeoutMs, sp, log)) {
            log.logError("Failed to receive username/password reply from SOCKS5 server.");
            return false;
        }
        if (reply[1] != 0) {
            log.logError("SOCKS5 server rejected username/password");
            log.logDataSb("username", user);
            return false;
        }
    } else if (reply[1] == 0) {
        log.logInfo("SOCKS5 server is allowing no authentication.");
    } else {
        log.logError("No acceptable SOCKS5 methods");
        log.logDataLong("method", reply[1]);
        return false;
    }
    msg.clearData();
    // Version 5, command 1 (connect) and a reserved zero; address type, address and port follow.
    msg.append("\x05\x01\x00", 3);
    if (ipv4Target) {
        msg.appendChar(1);
        msg.append(ipv4, 4);
    } else {
        // Type 3 is a name with its length in front and no closing zero. "host" with port 80 ends
        // up as 05 01 00 03 04 68 6F 73 74 00 50.
        msg.appendChar(3);
        msg.appendChar(static_cast<unsigned char>(target.getSize()));
        msg.append(target.getString(), target.getSize());
    }
    msg.appendUint16Be(static_cast<uint16_t>(targetPort));
    if (!sendAll(sock, msg, timeoutMs, sp, log)) {
        log.logError("Failed to send connection request to SOCKS5 server.");
        return false;
    }
    // These four bytes are version, status, a reserved byte and the address type, which decides
    // how much is still to be read.
    if (!recvExactly(sock, reply, 4, timeoutMs, sp, log)) {
        log.logError("Failed to receive response from SOCKS5 server..");
        return false;
    }
    if (reply[1] != 0) {
        log.logError("SOCKS5 server rejected connection request");
        log.logDataLong("status", reply[1]);
        return false;
    }
    // The address the proxy reports is read only to move past it. A name is at most 255 bytes
    // long, so it fits.
    unsigned char bound[256];
    if (reply[3] == 3) {
        if (!recvExactly(sock, bound, 1, timeoutMs, sp, log)) {
            log.logError("Failed to receive domain name length from SOCKS5 server.");
            return false;
        }
        const uint32_t len = bound[0];
        log.logDataLong("domainNameLen", static_cast<int32_t>(len));
        // An empty name has no bytes to wait for; the port still follows.
        if (len && !recvExactly(sock, bound, len, timeoutMs, sp, log)) {
            log.logError("Failed to receive domain name from SOCKS5 server.");
            return false;
        }
    } else if (reply[3] == 1) {
        if (!recvExactly(sock, bound, 4, timeoutMs, sp, log)) {
            log.logError("Failed to receive IPv4 address from SOCKS5 server.");
            return false;
        }
    } else if (reply[3] == 4) {
        log.logError("IPv6 addresses not yet supported.");
        return false;
    } else {
        log.logError("Invalid response from SOCKS5 server");
        return false;
    }
    // The port is the last part of the reply. Once it is read, the socket is ready for the
    // target's data.
    if (!recvExactly(sock, bound, 2, timeoutMs, sp, log)) {
        log.logError("Failed to receive port reply from SOCKS5 server.");
        return false;
    }
    return true;
}
