#include "http/engine/HttpExchange.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "http/engine/HttpCacheHooks.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpEvents.h"
#include "http/engine/HttpHeaderMask.h"
#include "http/engine/HttpRequestData.h"
#include "http/engine/HttpResult.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocketSys.h"
#include "net/tls/TlsSettings.h"
#include "os/io/OutputDataBuffer.h"
#include "os/io/OutputFile.h"

namespace {

constexpr int kMaxInterimResponses = 32;

// Index just past the first header end ("\r\n\r\n", else "\n\n"), or 0.
uint32_t headerEnd(const DataBuffer &bytes)
{
    bool found = false;
    uint32_t i = bytes.findBytesIndex("\r\n\r\n", 4, &found);
    if (found)
        return i + 4;
    i = bytes.findBytesIndex("\n\n", 2, &found);
    return found ? i + 2 : 0;
}

bool endsHeader(const DataBuffer &h)
{
    const uint32_t n = h.getSize();
    const unsigned char *p = h.getData();
    return (n >= 2 && p[n - 1] == '\n' && p[n - 2] == '\n') ||
           (n >= 4 && p[n - 1] == '\n' && p[n - 2] == '\r' && p[n - 3] == '\n' && p[n - 4] == '\r');
}

void mediaType(const StringBuffer &value, StringBuffer &out)
{
    out.setString(value.getString());
    out.chopAtFirstChar(';');
    out.trimWhitespace();
}

void logRequestHeader(const StringBuffer &startLine, const StringBuffer &header, LogBase &log)
{
    StringBuffer line(startLine);
    line.trimWhitespace();
    log.logDataSb("startLine", line);
    LogContextExitor ctx(log, "fullRequestHeader");
    StringBuffer masked;
    maskSecretHeaderFields(header.getString(), header.getSize(), masked);
    masked.trimWhitespace();
    log.logDataSb("requestHeader", masked);
}

constexpr uint32_t kInlineBodyMax = 16384;

bool smallInlineBody(bool authOnly, int32_t bodyKind, const HttpRequestData &data)
{
    if (authOnly)
        return false;
    if (bodyKind == 2)
        return data.encodedBody.getSize() <= kInlineBodyMax;
    return bodyKind == 4 && data.altBody.getSize() <= kInlineBodyMax;
}

// Bytes, not text: a body may end in NUL bytes, which text would drop.
bool appendInlineBody(int32_t bodyKind, const HttpRequestData &data, DataBuffer &sent)
{
    if (bodyKind == 2)
        return sent.append(data.encodedBody.getString(), data.encodedBody.getSize());
    return sent.append(data.altBody.getData(), data.altBody.getSize());
}

} // namespace

bool HttpExchange::sendRequestHeader(HttpConnection &conn, const unsigned char *bytes, uint32_t n, uint32_t timeoutMs,
                                     SocketParams &sp, _clsTls &client, LogBase &log)
{
    LogContextExitor ctx(log, "sendRequestHeader");
    ProgressMonitor *pm = sp.m_progressMonitor;
    const bool suspended = pm && pm->isSuspended();
    if (pm)
        pm->setSuspended(true);
    const uint32_t start = SocketSys::tickCount();
    const bool ok = conn.socket.sendBytes(bytes, n, 4096, timeoutMs, client, log, sp);
    if (pm)
        pm->setSuspended(suspended);
    const uint32_t now = SocketSys::tickCount();
    if (now >= start)
        log.logDataUint32("sendHeaderElapsedMs", now - start);
    if (!ok) {
        log.logError("Failed to send HTTP request header.");
        conn.quickCloseHttpConnection(pm, log);
    }
    return ok;
}

bool HttpExchange::sendRequestBody(HttpConnection &conn, bool authOnly, int32_t bodyKind, HttpRequestData &data,
                                   uint32_t timeoutMs, SocketParams &sp, _clsTls &client, LogBase &log)
{
    if (authOnly || bodyKind == 0)
        return true;
    LogContextExitor ctx(log, "sendRequestBody");
    if (log.m_verboseLogging) {
        log.logDataUint32("idleTimeoutMs", timeoutMs);
        log.logDataLong("rqdType", bodyKind);
    }
    const uint32_t start = SocketSys::tickCount();
    bool ok = false;
    switch (bodyKind) {
    case 2:
        if (log.m_verboseLogging)
            log.logDataSbMax("encodedBody", data.encodedBody, 1000);
        ok = conn.socket.sendSb(data.encodedBody, 4000, timeoutMs, client, log, sp);
        break;
    case 3:
        ok = conn.socket.sendFile(data.bodyFilePath, data.fileOffset, data.fileChunkSize, timeoutMs, client, log, sp);
        break;
    case 4:
        ok = data.altBody.getSize() == 0 ||
             conn.socket.sendBytes(data.altBody.getData(), data.altBody.getSize(), 4000, timeoutMs, client, log, sp);
        break;
    default:
        conn.socket.setIdleTimeoutMs(timeoutMs);
        ok = data.genRequestBodyOut(bodyKind, conn.socket, sp, log);
        break;
    }
    log.logElapsedMs("sendBodyElapsedMs", start);
    if (!ok)
        log.logError("Failed to send HTTP request body.");
    return ok;
}

bool HttpExchange::answeredDuringBody(HttpConnection &conn, SocketParams &sp, LogBase &log)
{
    if (sp.m_aborted || sp.monitorAbortCheck(log))
        return false;
    Socket2 *s = conn.socket.socket();
    if (conn.receivedBytes.isEmpty() && !(s && s->waitForData(sp, log)))
        return false;
    log.logInfo("The server answered before the whole body went out.");
    return true;
}

uint32_t HttpExchange::headLimit(const HttpControl &control)
{
    return control.MaxResponseSize && control.MaxResponseSize < kMaxHeadBytes
               ? static_cast<uint32_t>(control.MaxResponseSize)
               : kMaxHeadBytes;
}

bool HttpExchange::readResponseHeader(HttpConnection &conn, HttpControl &control, DataBuffer *pending,
                                      DataBuffer &header, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "readResponseHeader");
    header.clearData();
    const uint32_t timeoutMs = static_cast<uint32_t>(control.ReadTimeoutMs);
    const uint32_t limit = headLimit(control);
    bool ok = true;
    bool complete = false;
    bool tooLong = false;
    if (pending && pending->getSize()) {
        const uint32_t end = headerEnd(*pending);
        if (end && end <= limit) {
            header.append(pending->getData(), end);
            pending->removeChunk(0, static_cast<int32_t>(end));
            complete = true;
        } else {
            header.appendDb(*pending);
            pending->clearData();
            tooLong = header.getSize() >= limit;
            while (!tooLong && ok && !complete && header.getSize() &&
                   (header.getData()[header.getSize() - 1] == '\r' || header.getData()[header.getSize() - 1] == '\n')) {
                DataBuffer one;
                ok = conn.socket.readNToBuffer(1, one, timeoutMs, sp, log) && one.getSize() == 1;
                if (ok)
                    header.appendDb(one);
                complete = ok && endsHeader(header);
                tooLong = !complete && header.getSize() >= limit;
            }
        }
    }
    ok = ok && !tooLong;
    if (ok && !complete) {
        conn.lostReadingHeader = 0;
        ProgressMonitor *pm = sp.m_progressMonitor;
        const bool suspended = pm && pm->isSuspended();
        if (pm)
            pm->setSuspended(true);
        DataBuffer got;
        ok = conn.socket.readUntilEitherMatch("\r\n\r\n", "\n\n", got, limit - header.getSize(), timeoutMs, sp, log);
        tooLong = !ok && sp.m_readLimitReached;
        if (pm)
            pm->setSuspended(suspended);
        header.appendDb(got);
    }
    if (!ok) {
        // A head past the limit is the peer's fault, not a lost connection to retry.
        if (tooLong) {
            log.logError("Response header is larger than its limit.");
            log.logDataUint32("maxResponseHeaderSize", limit);
        } else {
            conn.lostReadingHeader = 1;
        }
        log.logError("Failed to read response header.");
        conn.quickCloseHttpConnection(sp.m_progressMonitor, log);
        log.logDataQp("receivedBytesQP", header.getData(), header.getSize() < 2000 ? header.getSize() : 2000);
        return false;
    }
    if (log.m_verboseLogging || sp.m_progressMonitor) {
        StringBuffer masked;
        maskSecretHeaderFields(reinterpret_cast<const char *>(header.getData()), header.getSize(), masked);
        log.logDataSb("responseHeader", masked);
        httpevents::info(sp.m_progressMonitor, "ResponseHeader", masked.getString());
    }
    return true;
}

bool HttpExchange::loadResponseHeader(HttpConnection &conn, HttpControl &control, const DataBuffer &header,
                                      HttpResult &result, SocketParams &sp, LogBase &log)
{
    // The header parser's verbose trace shows raw lines, Set-Cookie values included.
    log.pushVerbose(false);
    const bool parsed = result.response.setFromBytes(header, log);
    log.popVerbose();
    if (!parsed || result.response.statusCode < 100 || result.response.statusCode > 999) {
        log.logError("Failed to set response header.");
        StringBuffer masked;
        maskSecretHeaderFields(reinterpret_cast<const char *>(header.getData()), header.getSize(), masked);
        log.logDataSbMax("responseHeader", masked, 2000);
        conn.quickCloseHttpConnection(sp.m_progressMonitor, log);
        return false;
    }
    HttpCacheHooks::checkSaveCookies(conn, result, control, log, sp.m_progressMonitor);
    if (sp.m_progressMonitor)
        sp.m_progressMonitor->progressInfoInt("HttpStatusCode", result.response.statusCode);
    log.logDataLong("statusCode", result.response.statusCode);
    log.logDataSb("statusText", result.response.statusText);
    return true;
}

bool HttpExchange::readFinalResponseHeader(HttpConnection &conn, HttpControl &control, DataBuffer *pending,
                                           HttpResult &result, SocketParams &sp, LogBase &log)
{
    for (int interim = 0;; ++interim) {
        DataBuffer header;
        if (!readResponseHeader(conn, control, pending, header, sp, log))
            return false;
        result.response.clear();
        if (!loadResponseHeader(conn, control, header, result, sp, log))
            return false;
        if (result.response.statusCode >= 200)
            return true;
        if (interim == kMaxInterimResponses) {
            log.logError("Too many interim responses.");
            conn.quickCloseHttpConnection(sp.m_progressMonitor, log);
            return false;
        }
        LogContextExitor ctx(log, "unexpected100Continue");
        httpevents::info(sp.m_progressMonitor, "HttpInfo", "Begin reading response again");
        if (sp.monitorAbortCheck(log))
            return false;
        httpevents::beginReceive(sp.m_progressMonitor);
    }
}

bool HttpExchange::sentThenReadHeader(HttpConnection &conn, HttpControl &control, DataBuffer *pending,
                                      HttpResult &result, SocketParams &sp, LogBase &log)
{
    ProgressMonitor *pm = sp.m_progressMonitor;
    httpevents::endSend(pm, true);
    httpevents::info(pm, "HttpInfo", "Begin reading response");
    if (sp.monitorAbortCheck(log))
        return false;
    httpevents::beginReceive(pm);
    if (readFinalResponseHeader(conn, control, pending, result, sp, log))
        return true;
    httpevents::endReceive(pm, false);
    return false;
}

bool HttpExchange::checkRequiredContentType(HttpConnection &conn, HttpControl &control, HttpResult &result,
                                            ProgressMonitor *pm, LogBase &log)
{
    if (control.RequiredContentType.isEmpty())
        return true;
    StringBuffer required, received, value;
    mediaType(control.RequiredContentType, required);
    result.response.getHeaderField("content-type", value);
    mediaType(value, received);
    if (required.equalsIgnoreCase(received.getString()))
        return true;
    log.logError("Content-Type does not match the required content type");
    log.logDataSb("requiredContentType", required);
    log.logDataSb("receivedContentType", received);
    conn.cleanCloseHttpConnection(static_cast<uint32_t>(control.ReadTimeoutMs), pm, log);
    return false;
}

bool HttpExchange::fullHttpRequest(HttpConnection &conn, bool authOnly, int32_t bodyKind, const char *host,
                                   int32_t port, bool tls, bool hostIsIpv6, HttpControl &control, _clsTls &client,
                                   const StringBuffer &startLine, const StringBuffer &target,
                                   const StringBuffer &header, HttpRequestData &data, HttpResult &result,
                                   DataBuffer &body, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "fullHttpRequest");
    ProgressMonitor *pm = sp.m_progressMonitor;
    result.resetResponse();
    body.clearData();
    if (!host || !*host) {
        log.logError("No domain");
        return false;
    }
    if (port == 0)
        port = 80;
    log.logData("domain", host);
    log.logDataLong("port", port);
    log.logDataLong("ssl", tls ? 1 : 0);
    const uint32_t timeoutMs = static_cast<uint32_t>(control.ReadTimeoutMs);

    const uint32_t connectStart = SocketSys::tickCount();
    sp.m_proxyResponseHeader.clear();
    if (!conn.openHttpConnection(control, client, host, port, tls, hostIsIpv6, sp, log)) {
        if (sp.m_connectFailReason == 50 && !sp.m_proxyResponseHeader.isEmpty())
            result.response.setFromText(sp.m_proxyResponseHeader.getString(), log);
        return false;
    }
    log.logElapsedMs("connectTime", connectStart);
    if (sp.monitorAbortCheck(log))
        return false;
    conn.lostReadingHeader = 0;
    conn.lostSendingHeader = 0;

    StringBuffer verb(startLine);
    verb.chopAtFirstChar(' ');
    const bool isHead = verb.equalsIgnoreCase("HEAD");
    const bool isGet = verb.equalsIgnoreCase("GET");
    if (pm) {
        StringBuffer begin(verb);
        begin.append(",");
        begin.append(target.getString());
        pm->progressInfo("HttpRequestBegin", begin.getString());
    }
    if (log.m_verboseLogging)
        logRequestHeader(startLine, header, log);
    if (pm) {
        StringBuffer masked;
        maskSecretHeaderFields(header.getString(), header.getSize(), masked);
        pm->progressInfo("RequestHeader", masked.getString());
        const uint64_t total = startLine.getSize() + header.getSize() + data.computeRequestDataSize(bodyKind, log);
        pm->progressInfoInt64("StartSendingRequest", static_cast<int64_t>(total));
        if (!control.PercentDoneOnDownload)
            pm->progressReset(static_cast<int64_t>(total + 512), log);
    }

    StringBuffer text(startLine);
    text.append(header.getString());
    const bool expectContinue = text.containsSubstringNoCase("\nExpect:") && text.containsSubstringNoCase("100-continue");
    // A small body goes out with its header in one send: a server that answers
    // the header alone would otherwise wait for the second segment.
    bool bodyWithHeader = !isGet && !isHead && !expectContinue && smallInlineBody(authOnly, bodyKind, data);
    DataBuffer sent;
    sent.append(text.getString(), text.getSize());
    if (bodyWithHeader)
        bodyWithHeader = appendInlineBody(bodyKind, data, sent);
    conn.socket.beginPerfChunk(false, log);
    httpevents::beginSend(pm);
    if (!sendRequestHeader(conn, sent.getData(), sent.getSize(), timeoutMs, sp, client, log)) {
        httpevents::endSend(pm, false);
        conn.lostSendingHeader = 1;
        return false;
    }

    bool finalEarly = false;
    if (expectContinue) {
        LogContextExitor expectCtx(log, "expect100Continue");
        httpevents::info(pm, "HttpInfo", "Begin reading 100-continue response.");
        if (sp.monitorAbortCheck(log))
            return false;
        httpevents::endSend(pm, true);
        httpevents::beginReceive(pm);
        DataBuffer interim;
        const bool got = readResponseHeader(conn, control, nullptr, interim, sp, log);
        httpevents::endReceive(pm, got);
        if (got) {
            if (!loadResponseHeader(conn, control, interim, result, sp, log))
                return false;
            finalEarly = result.response.statusCode >= 200;
        } else {
            if (sp.m_aborted || !conn.socket.socket())
                return false;
            log.logError("Failed to receive the 100-continue response, continuing anyway...");
        }
        if (!finalEarly)
            httpevents::beginSend(pm);
    }

    bool bodyCut = false;
    if (!finalEarly) {
        conn.receivedBytes.clearData();
        if (!isGet && !isHead && !bodyWithHeader) {
            sp.m_dataReceiver = &conn;
            bodyCut = !sendRequestBody(conn, authOnly, bodyKind, data, timeoutMs, sp, client, log);
            sp.m_dataReceiver = nullptr;
            if (bodyCut && !answeredDuringBody(conn, sp, log)) {
                conn.quickCloseHttpConnection(pm, log);
                httpevents::endSend(pm, false);
                return false;
            }
        }
        conn.socket.beginPerfChunk(true, log);
        if (!sentThenReadHeader(conn, control, &conn.receivedBytes, result, sp, log))
            return false;
        conn.socket.endPerfChunk(true, pm, log);
    }

    if (result.response.statusCode < 300 && !checkRequiredContentType(conn, control, result, pm, log))
        return false;

    OutputDataBuffer memory(&body);
    OutputFile *file = nullptr;
    if (!control.StreamResponseBodyPath.isEmpty() && !isHead) {
        log.logDataSb("streamResponseBodyPath", control.StreamResponseBodyPath);
        file = OutputFile::createNewFile(control.StreamResponseBodyPath.getString(), log);
        if (!file)
            return false;
    }
    conn.socket.beginPerfChunk(true, log);
    const bool bodyOk = readResponseBody(conn, control, result, isHead, &conn.receivedBytes,
                                         file ? static_cast<_zdOutput &>(*file) : memory, file == nullptr, sp, log);
    conn.socket.endPerfChunk(true, pm, log);
    delete file;
    if (log.m_verboseLogging)
        log.logDataUint32("responseBodySize", body.getSize());
    if (!bodyOk) {
        httpevents::endReceive(pm, false);
        return false;
    }
    httpevents::endReceive(pm, true);
    conn.checkCloseConnection(control, result, pm, log);
    // A final answer before the body went out leaves the peer waiting for it.
    if (bodyCut || (finalEarly && bodyKind != 0 && !authOnly && !isGet && !isHead))
        conn.quickCloseHttpConnection(pm, log);
    if (!checkUngzipResponse(control, body, result, pm, log)) {
        log.logError("Failed to ungzip response body.");
        return false;
    }
    if (result.response.statusCode == 407) {
        log.logError("Proxy authentication failed or not satisfied.");
        return false;
    }
    return true;
}
