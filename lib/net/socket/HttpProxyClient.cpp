#include "net/socket/HttpProxyClient.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/XString.h"
#include "core/platform/Psdk.h"
#include "http/auth/ClsNtlm.h"
#include "text/mime/MimeParser.h"
#include "net/socket/PortNumber.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/ZandrelSocket.h"

namespace {

constexpr uint32_t kChunk = 2048;
// A proxy's answer head as a whole, and one line of a chunked body, as the
// HTTP engine holds a server's.
constexpr uint32_t kMaxHeadBytes = 256 * 1024;
constexpr uint32_t kMaxLineBytes = 8 * 1024;
constexpr const char *kRedacted = "********";
constexpr const char *kReadFailed = "Failed to read CONNECT response.";

// Proxy bytes are not progress of the caller's transfer.
class ProgressPause {
public:
    explicit ProgressPause(SocketParams &sp) : m_pm(sp.m_progressMonitor)
    {
        if (m_pm)
            m_pm->setSuspended(true);
    }
    ~ProgressPause()
    {
        if (m_pm)
            m_pm->setSuspended(false);
    }

private:
    ProgressMonitor *m_pm;
};

bool recvExactly(ZandrelSocket &sock, unsigned char *buf, uint32_t n, uint32_t timeoutMs, SocketParams &sp,
                 LogBase &log)
{
    ProgressPause pause(sp);
    uint32_t got = 0;
    return sock.sockRecvN_buf(buf, n, timeoutMs, sp, log, got) && got == n;
}

void statusLineOf(const StringBuffer &header, StringBuffer &line)
{
    line.setSb(header);
    const int32_t cr = line.indexOf("\r");
    if (cr >= 0)
        line.shortenTo(static_cast<uint32_t>(cr));
}

bool isAsciiNoCase(const XString &a, const char *b)
{
    return StringBuffer(const_cast<XString &>(a).getUtf8()).equalsIgnoreCase(b);
}

} // namespace

int32_t HttpProxyClient::parseStatusCode(const StringBuffer &statusLine)
{
    const char *s = statusLine.getString();
    if (std::strncmp(s, "HTTP/1.", 7) != 0 || !std::isdigit(static_cast<unsigned char>(s[7])) || s[8] != ' ')
        return -1;
    const char *c = s + 9;
    for (int i = 0; i < 3; ++i)
        if (!std::isdigit(static_cast<unsigned char>(c[i])))
            return -1;
    if (c[3] != '\0' && c[3] != ' ')
        return -1;
    return (c[0] - '0') * 100 + (c[1] - '0') * 10 + (c[2] - '0');
}

void HttpProxyClient::redactProxyAuthorization(StringBuffer &request)
{
    StringBuffer out;
    const char *p = request.getString();
    static const char kField[] = "proxy-authorization:";
    const size_t fieldLen = sizeof kField - 1;
    while (*p) {
        const char *eol = std::strchr(p, '\n');
        const size_t lineLen = eol ? static_cast<size_t>(eol - p + 1) : std::strlen(p);
        if (strncasecmp(p, kField, fieldLen) == 0) {
            // Keep the scheme so the log still tells which authentication was tried.
            const char *v = p + fieldLen;
            while (*v == ' ')
                ++v;
            const char *schemeEnd = v;
            while (*schemeEnd && *schemeEnd != ' ' && *schemeEnd != '\r' && *schemeEnd != '\n')
                ++schemeEnd;
            out.appendN(p, static_cast<uint32_t>(schemeEnd - p));
            out.appendChar(' ');
            out.append(kRedacted);
            if (eol)
                out.append(eol[-1] == '\r' ? "\r\n" : "\n");
        } else {
            out.appendN(p, static_cast<uint32_t>(lineLen));
        }
        p += lineLen;
    }
    request.secureClear();
    request.setSb(out);
}

void HttpProxyClient::buildConnectRequest(const StringBuffer &targetHost, int32_t targetPort, const char *authLine,
                                          StringBuffer &request)
{
    // RFC 7231 4.3.6: the authority form host:port, also for port 80.
    StringBuffer authority;
    const bool ipv6 = targetHost.containsSubstring(":") && targetHost.charAt(0) != '[';
    if (ipv6)
        authority.appendChar('[');
    authority.appendSb(targetHost);
    if (ipv6)
        authority.appendChar(']');
    authority.appendChar(':');
    authority.appendInt(targetPort);
    request.clear();
    request.append3("CONNECT ", authority.getString(), " HTTP/1.1\r\n");
    request.append("Connection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\n");
    if (authLine)
        request.append(authLine);
    request.append3("Host: ", authority.getString(), "\r\n\r\n");
}

bool HttpProxyClient::readResponse(ZandrelSocket &sock, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                                   StringBuffer &header, const char *failText)
{
    DataBuffer raw;
    {
        ProgressPause pause(sp);
        if (!sock.readUntilBlankLine(raw, kMaxHeadBytes, timeoutMs, log, sp)) {
            log.logError(failText);
            if (raw.getSize()) {
                log.logDataUint32("numBytesReceived", raw.getSize());
                StringBuffer got;
                got.appendN(raw.getData(), raw.getSize());
                log.logDataSb("responseData", got);
            }
            return false;
        }
    }
    header.clear();
    header.appendN(raw.getData(), raw.getSize());
    sp.m_proxyResponseHeader.setSb(header);
    StringBuffer trimmed(header);
    trimmed.trimWhitespace();
    log.logDataSb("connectResponseHeader", trimmed);
    if (header.containsSubstringNoCase("Transfer-Encoding: Chunked")) {
        log.logInfo("Reading chunked HTTP proxy response...");
        DataBuffer body;
        if (!readChunkedProxyResponse(sock, timeoutMs, sp, log, body)) {
            log.logError("Failed to read chunked response.");
            return false;
        }
        header.appendN(body.getData(), body.getSize());
        return true;
    }
    StringBuffer lengthText;
    MimeParser::getHeaderFieldValue(header.getString(), "Content-Length", lengthText);
    int32_t length = lengthText.intValue();
    if (length <= 0)
        return true;
    if (log.m_verboseLogging)
        log.logDataLong("contentLength", length);
    unsigned char discard[128];
    while (length > 0) {
        const uint32_t n = length < 128 ? static_cast<uint32_t>(length) : 128;
        if (!recvExactly(sock, discard, n, timeoutMs, sp, log))
            return false;
        length -= static_cast<int32_t>(n);
    }
    return true;
}

bool HttpProxyClient::readChunkedProxyResponse(ZandrelSocket &sock, uint32_t timeoutMs, SocketParams &sp,
                                               LogBase &log, DataBuffer &body)
{
    for (;;) {
        DataBuffer line;
        bool ok;
        {
            ProgressPause pause(sp);
            ok = sock.readCrlfLine(line, kMaxLineBytes, timeoutMs, log, sp);
        }
        if (!ok) {
            sock.terminateConnection(timeoutMs, sp.m_progressMonitor, log);
            log.logError("Failed to get chunked HTTP proxy response (1)");
            return false;
        }
        line.appendChar(0);
        const uint32_t size = StringBuffer::parseHexPrefix(reinterpret_cast<const char *>(line.getData()));
        if (size == 0) {
            DataBuffer trailer;
            ProgressPause pause(sp);
            return sock.readCrlfLine(trailer, kMaxLineBytes, timeoutMs, log, sp);
        }
        // A proxy's error page is small; a huge chunk size is a broken or hostile answer.
        unsigned char *room = size <= (16u << 20) ? body.getAppendPtr(size) : nullptr;
        if (!room)
            return false;
        if (!recvExactly(sock, room, size, timeoutMs, sp, log)) {
            sock.terminateConnection(timeoutMs, sp.m_progressMonitor, log);
            log.logError("Failed to get chunked HTTP proxy response (2)");
            return false;
        }
        body.addToSize(size);
        unsigned char crlf[2];
        if (!recvExactly(sock, crlf, 2, timeoutMs, sp, log)) {
            sock.terminateConnection(timeoutMs, sp.m_progressMonitor, log);
            log.logError("Failed to get chunked HTTP proxy response (3)");
            return false;
        }
    }
}

bool HttpProxyClient::sendRequest(ZandrelSocket &sock, StringBuffer &request, const char *logTag, uint32_t timeoutMs,
                                  SocketParams &sp, LogBase &log)
{
    StringBuffer shown(request);
    shown.shorten(2);
    redactProxyAuthorization(shown);
    log.logDataSb(logTag, shown);
    const bool sent = sock.sendSb(request, kChunk, false, timeoutMs, log, sp);
    request.secureClear();
    if (!sent)
        log.logError("Failed to send CONNECT request.");
    return sent;
}

bool HttpProxyClient::proxyConnectNtlm(StringBuffer &proxyHost, int32_t proxyPort, StringBuffer &targetHost,
                                       int32_t targetPort, XString &userName, XString &password, XString &domain,
                                       ZandrelSocket &sock, uint32_t timeoutMs, _clsTcp &settings, SocketParams &sp,
                                       LogBase &log, bool &freshConnection)
{
    LogContextExitor ctx(log, "proxyConnectNtlm");
    freshConnection = false;
    sp.clearResultFlags();
    ClsNtlm *ntlm = ClsNtlm::createClsNtlm();
    if (!ntlm)
        return false;
    struct Release {
        ClsNtlm *obj;
        ~Release() { obj->release(); }
    } holder{ntlm};
    ntlm->put_UserName(userName);
    ntlm->put_Password(password);
    ntlm->put_Domain(domain);
    ntlm->put_NtlmVersion(2);
    StringBuffer computer;
    PsdkWin32::appendComputerName(computer);
    if (!computer.isEmpty()) {
        XString workstation(computer.getString());
        ntlm->put_Workstation(workstation);
    }
    sock.closeSocket();
    if (!sock.connectSocket(proxyHost, proxyPort, settings, sp, log)) {
        log.logError("Failed to connect to HTTP proxy server.");
        return false;
    }
    XString type1;
    if (!ntlm->genType1(type1, log))
        return false;
    StringBuffer request;
    request.setSecure(true);
    StringBuffer authLine("Proxy-Authorization: NTLM ");
    authLine.append2(type1.getUtf8(), "\r\n");
    buildConnectRequest(targetHost, targetPort, authLine.getString(), request);
    log.logInfo("Sending CONNECT with NTLM Type1 message to proxy...");
    if (!sendRequest(sock, request, "ConnectRequest", timeoutMs, sp, log))
        return false;
    log.logInfo("Receiving NTLM TYPE2 message from proxy...");
    StringBuffer header;
    if (!readResponse(sock, timeoutMs, sp, log, header, "Failed to read CONNECT NTLM TYPE1 response."))
        return false;
    if (header.containsSubstring("WinGate Engine") || header.containsSubstring("ISA Server requires authorization"))
        freshConnection = true;
    if (log.m_verboseLogging)
        log.logDataSb("type1ResponseHeader", header);
    const int32_t at = header.indexOf("Proxy-Authenticate: NTLM ");
    if (at < 0) {
        sp.m_connectFailReason = 50;
        log.logError("Error response from CONNECT request. (2)");
        log.logDataSb("ConnectResponse", header);
        return false;
    }
    StringBuffer challenge(header.getString() + at + 25);
    const int32_t cr = challenge.indexOf("\r");
    if (cr >= 0)
        challenge.shortenTo(static_cast<uint32_t>(cr));
    const int32_t lf = challenge.indexOf("\n");
    if (lf >= 0)
        challenge.shortenTo(static_cast<uint32_t>(lf));
    challenge.trimWhitespace();
    log.logDataSb("NtlmChallenge", challenge);
    XString type2(challenge.getString()), type3;
    if (!ntlm->genType3(type2, type3, log)) {
        log.logError("Failed to generate NTLM Type 3 message.");
        return false;
    }
    authLine.setString("Proxy-Authorization: NTLM ");
    authLine.append2(type3.getUtf8(), "\r\n");
    buildConnectRequest(targetHost, targetPort, authLine.getString(), request);
    log.logInfo("Sending CONNECT with NTLM Type3 message to proxy...");
    if (!sendRequest(sock, request, "ConnectRequest", timeoutMs, sp, log))
        return false;
    if (!readResponse(sock, timeoutMs, sp, log, header, kReadFailed))
        return false;
    if (log.m_verboseLogging)
        log.logDataSb("type3ResponseHeader", header);
    StringBuffer status;
    statusLineOf(header, status);
    // Only a 200 opens the tunnel, whatever the HTTP version.
    const int32_t code = parseStatusCode(status);
    if (code == 407)
        sp.m_connectFailReason = 50;
    return code == 200;
}

bool HttpProxyClient::httpProxyConnect(bool forTls, ZandrelSocket &sock, StringBuffer &targetHost, int32_t targetPort,
                                       uint32_t timeoutMs, _clsTcp &settings, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "httpProxyConnect");
    sp.clearResultFlags();
    StringBuffer proxyHost;
    int32_t proxyPort = 80;
    settings.getHttpProxyHostAndPort(forTls, targetHost.getString(), proxyHost, proxyPort, log);
    XString method, user, password;
    settings.get_HttpProxyAuthMethod(method);
    StringBuffer methodSb(method.getUtf8());
    methodSb.trimWhitespace();
    method.setFromUtf8(methodSb.getString());
    settings.get_HttpProxyUsername(user);
    settings.get_HttpProxyPassword(password);
    log.logDataLong("ssl", forTls ? 1 : 0);
    log.logDataSb("proxyHostname", proxyHost);
    log.logDataLong("proxyPort", proxyPort);
    if (method.isEmpty())
        log.logInfo("No proxy authentication method specified.");
    else
        log.logDataXString("proxyAuthMethod", method);
    if (!user.isEmpty())
        log.logDataXString("proxyUsername", user);
    if (proxyPort == 0 || proxyHost.isEmpty()) {
        log.logError("No HTTP proxy hostname and/or port");
        return false;
    }
    // A proxy could read a larger port in the request line as another one.
    if (!checkPortInRange(targetPort, "targetPort", log))
        return false;
    bool credentialsSent = false;
    if (isAsciiNoCase(method, "ntlm") && !user.isEmpty()) {
        XString domain;
        settings.get_HttpProxyNtlmDomain(domain);
        bool fresh = false;
        const bool ok = proxyConnectNtlm(proxyHost, proxyPort, targetHost, targetPort, user, password, domain, sock,
                                         timeoutMs, settings, sp, log, fresh);
        log.logInfo(ok ? "NTLM proxy connect success" : "NTLM proxy connect failed");
        if (!(ok && forTls && fresh))
            return ok;
        credentialsSent = true;
        sock.closeSocket();
    }
    bool useBasic = isAsciiNoCase(method, "basic");
    bool result = false;
    for (int retry = 0;; ++retry) {
        if (!sock.connectSocket(proxyHost, proxyPort, settings, sp, log)) {
            log.logError("Failed to connect to HTTP proxy server.");
            return false;
        }
        StringBuffer authLine;
        authLine.setSecure(true);
        if (!credentialsSent && useBasic && !user.isEmpty()) {
            StringBuffer credentials;
            credentials.setSecure(true);
            credentials.append3(user.getUtf8(), ":", password.getUtf8());
            authLine.append("Proxy-Authorization: Basic ");
            authLine.appendBase64(credentials.getString(), credentials.getSize());
            authLine.append("\r\n");
        }
        StringBuffer request;
        request.setSecure(true);
        buildConnectRequest(targetHost, targetPort, authLine.isEmpty() ? nullptr : authLine.getString(), request);
        if (!sendRequest(sock, request, "connectRequest", timeoutMs, sp, log))
            return false;
        StringBuffer header;
        if (!readResponse(sock, timeoutMs, sp, log, header, kReadFailed))
            return false;
        StringBuffer status;
        statusLineOf(header, status);
        log.logDataSb("firstLine", status);
        const int32_t code = parseStatusCode(status);
        if (code == 407) {
            sp.m_connectFailReason = 50;
            log.logInfo("Proxy authentication is required.");
            StringBuffer head(header);
            const int32_t end = head.indexOf("\r\n\r\n");
            if (end >= 0)
                head.shortenTo(static_cast<uint32_t>(end));
            log.logDataSb("proxyResponseHeader", head);
            head.collapseWhitespace();
            const bool basicOffered = head.containsSubstringNoCase("Proxy-Authenticate: Basic");
            if (basicOffered)
                log.logInfo("The server supports the Basic proxy authentication method.");
            if (head.containsSubstringNoCase("Proxy-Authenticate: NTLM"))
                log.logInfo("The server supports the NTLM proxy authentication method.");
            if (!isAsciiNoCase(method, "ntlm") && basicOffered) {
                if (retry == 0) {
                    log.logInfo("Re-sending with Basic Authorization header...");
                    useBasic = true;
                    continue;
                }
                result = false;
                break;
            }
            XString domain;
            settings.get_HttpProxyNtlmDomain(domain);
            log.logInfo("Re-trying with NTLM proxy authentication...");
            bool fresh = false;
            const bool isa = head.containsSubstring("ISA Server requires authorization");
            result = proxyConnectNtlm(proxyHost, proxyPort, targetHost, targetPort, user, password, domain, sock,
                                      timeoutMs, settings, sp, log, fresh);
            if (result && forTls && (fresh || isa) && retry == 0) {
                credentialsSent = true;
                sock.closeSocket();
                continue;
            }
            break;
        }
        if (code == 200) {
            result = true;
            break;
        }
        log.logError("Non-success CONNECT response.");
        log.logDataSb("firstResponseLine", status);
        result = false;
        break;
    }
    log.logInfo(result ? "HTTP proxy connect success" : "HTTP proxy connect failed");
    return result;
}
