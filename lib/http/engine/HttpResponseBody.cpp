// Reading a response body by its framing, and un-gzipping it.
#include <cstdio>
#include <cstring>

#include "compress/Gzip.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpEvents.h"
#include "http/engine/HttpExchange.h"
#include "http/engine/HttpLimitedOutput.h"
#include "http/engine/HttpResult.h"
#include "net/socket/SocketParams.h"
#include "net/socket/Socket2.h"
#include "os/io/OutputDataBuffer.h"

namespace {

constexpr uint64_t kUntilCloseMax = 16ULL * 1024 * 1048576;

// No body for HEAD, 1xx, 204 and 304 (RFC 7230 section 3.3.3).
bool bodyForbidden(bool isHead, int32_t status)
{
    return isHead || status < 200 || status == 204 || status == 304;
}

// The bytes a response may bring: MaxResponseSize, and below 4 GiB in memory.
uint64_t bodyLimit(HttpControl &control, bool memoryOutput)
{
    uint64_t limit = control.MaxResponseSize;
    if (memoryOutput && (limit == 0 || limit >= HttpExchange::kMemoryCap))
        limit = HttpExchange::kMemoryCap - 1;
    return limit;
}

void tooLarge(HttpConnection &conn, HttpControl &control, bool memoryOutput, uint64_t size, SocketParams &sp,
              LogBase &log)
{
    if (control.MaxResponseSize && (!memoryOutput || control.MaxResponseSize < HttpExchange::kMemoryCap)) {
        log.logError("Response body larger than MaxResponseSize property set by application.");
        log.logDataInt64("MaxResponseSize", static_cast<int64_t>(control.MaxResponseSize));
    } else {
        log.logError("Response is too large for memory.");
        log.logDataInt64("responseSize", static_cast<int64_t>(size));
    }
    conn.quickCloseHttpConnection(sp.m_progressMonitor, log);
}

void pushBack(HttpConnection &conn, DataBuffer *pending)
{
    if (pending && pending->getSize() && conn.socket.socket())
        conn.socket.socket()->pushReadAhead(pending->getData(), pending->getSize());
    if (pending)
        pending->clearData();
}

bool readUntilClose(HttpConnection &conn, HttpControl &control, DataBuffer *pending, _zdOutput &out,
                    bool memoryOutput, SocketParams &sp, LogBase &log)
{
    log.logInfo("Non-chunked response with no Content-Length.");
    HttpLimitedOutput limited(out, bodyLimit(control, memoryOutput));
    if (pending && pending->getSize()) {
        const bool ok = limited.writeBytes(pending->getData(), pending->getSize(), sp, log);
        pending->clearData();
        if (!ok) {
            tooLarge(conn, control, memoryOutput, limited.total(), sp, log);
            return false;
        }
    }
    LogContextExitor ctx(log, "readingUntilServerClosesConnection");
    log.logInfo("Any errors reported within this context are not actual errors...");
    const bool ok = conn.socket.readNToOutput(kUntilCloseMax, limited, false, true,
                                              static_cast<uint32_t>(control.ReadTimeoutMs), sp, log);
    if (limited.exceeded()) {
        tooLarge(conn, control, memoryOutput, limited.total(), sp, log);
        return false;
    }
    conn.quickCloseHttpConnection(sp.m_progressMonitor, log);
    return ok;
}

bool readSized(HttpConnection &conn, HttpControl &control, uint64_t length, DataBuffer *pending, _zdOutput &out,
               SocketParams &sp, LogBase &log)
{
    uint64_t remaining = length;
    if (pending && pending->getSize()) {
        const uint32_t have = pending->getSize();
        const uint32_t take = have < length ? have : static_cast<uint32_t>(length);
        log.logDataUint32("numBytesAlreadyReceived", have);
        if (!out.writeBytes(pending->getData(), take, sp, log)) {
            log.logError("Failed to write already-received bytes to output.");
            return false;
        }
        pending->removeChunk(0, static_cast<int32_t>(take));
        pushBack(conn, pending);
        remaining -= take;
        log.logDataInt64("numRemainingToReceive", static_cast<int64_t>(remaining));
    }
    if (remaining == 0)
        return true;
    log.logDataInt64("numBytesToReceive", static_cast<int64_t>(remaining));
    if (!conn.socket.readNToOutput(remaining, out, false, false, static_cast<uint32_t>(control.ReadTimeoutMs), sp,
                                   log)) {
        log.logError("Failed to read response body to output.");
        conn.quickCloseHttpConnection(sp.m_progressMonitor, log);
        return false;
    }
    return true;
}

// The value of the line's leading hex digits; false past 32 bits, and for a
// line that is not hex digits followed by the line end or, after optional
// blanks, a chunk extension (RFC 9112 section 7.1: "-5", "0x5" or " 5" is no size).
bool chunkSize(const DataBuffer &line, uint32_t &size)
{
    size = 0;
    uint32_t i = 0;
    for (; i < line.getSize(); ++i) {
        const unsigned char c = line.getData()[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (size > 0x0FFFFFFF)
            return false;
        size = size * 16 + d;
    }
    if (i == 0)
        return false;
    const unsigned char *p = line.getData();
    while (i < line.getSize() && (p[i] == ' ' || p[i] == '\t'))
        ++i;
    return i == line.getSize() || p[i] == ';' || p[i] == '\r';
}

// One CRLF-ended line of the chunked framing, at most kMaxLineBytes long.
bool readChunkLine(HttpConnection &conn, uint32_t timeoutMs, DataBuffer &line, SocketParams &sp, LogBase &log)
{
    if (conn.socket.readUntilEitherMatch("\r\n", nullptr, line, HttpExchange::kMaxLineBytes, timeoutMs, sp, log))
        return true;
    if (sp.m_readLimitReached) {
        log.logError("Line of the chunked response is longer than its limit.");
        log.logDataUint32("maxLineSize", HttpExchange::kMaxLineBytes);
    }
    return false;
}

// A trailer line is a field line, "name:value" (RFC 9112 section 7.1.2), or
// after one a folded continuation that starts with a blank.
bool isTrailerFieldLine(const DataBuffer &line, bool afterField)
{
    const unsigned char *p = line.getData();
    if (afterField && (p[0] == ' ' || p[0] == '\t'))
        return true;
    return std::memchr(p, ':', line.getSize()) != nullptr;
}

// Trailer fields after the last chunk are read and dropped, up to the empty line.
bool skipTrailer(HttpConnection &conn, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    uint64_t total = 0;
    for (bool afterField = false;; afterField = true) {
        DataBuffer line;
        if (!readChunkLine(conn, timeoutMs, line, sp, log)) {
            log.logError("chunk response error 3");
            return false;
        }
        if (line.getSize() == 2)
            return true;
        if (!isTrailerFieldLine(line, afterField)) {
            log.logError("A line of the chunked response's trailer is not a header field.");
            const uint32_t shown = line.getSize() - 2;
            log.logDataQp("trailerLine", line.getData(), shown < 80 ? shown : 80);
            return false;
        }
        total += line.getSize();
        if (total > HttpExchange::kMaxHeadBytes) {
            log.logError("Trailer of the chunked response is larger than its limit.");
            log.logDataUint32("maxTrailerSize", HttpExchange::kMaxHeadBytes);
            return false;
        }
    }
}

} // namespace

bool HttpExchange::isGzipEncoded(HttpResult &result)
{
    StringBuffer enc;
    result.response.getHeaderField("content-encoding", enc);
    enc.trimWhitespace();
    return enc.equalsIgnoreCase("gzip") || enc.equalsIgnoreCase("x-gzip");
}

bool HttpExchange::readChunkedResponse(HttpConnection &conn, uint32_t timeoutMs, uint64_t maxSize, _zdOutput &out,
                                       SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "readChunkedResponse");
    ProgressMonitor *pm = sp.m_progressMonitor;
    httpevents::info(pm, "HttpInfo", "Reading chunked response.");
    if (ProgressEvent *sink = httpevents::sinkOf(pm))
        sink->chunkedResponse();
    uint64_t total = 0;
    for (;;) {
        DataBuffer line;
        uint32_t size = 0;
        if (!readChunkLine(conn, timeoutMs, line, sp, log)) {
            log.logError("Failed to get next chunk size.");
            conn.quickCloseHttpConnection(pm, log);
            return false;
        }
        if (!chunkSize(line, size)) {
            log.logError("Invalid chunk size line in response.");
            conn.quickCloseHttpConnection(pm, log);
            return false;
        }
        if (pm)
            pm->progressInfoInt("ChunkSize", static_cast<int32_t>(size));
        if (size == 0) {
            if (skipTrailer(conn, timeoutMs, sp, log))
                return true;
            conn.quickCloseHttpConnection(pm, log);
            return false;
        }
        DataBuffer crlf;
        if (maxSize && size > maxSize - total) {
            log.logError("Chunked response is too large.");
            log.logDataInt64("maxContentLength", static_cast<int64_t>(maxSize));
            log.logDataInt64("receivedSoFar", static_cast<int64_t>(total + size));
            conn.quickCloseHttpConnection(pm, log);
            return false;
        }
        if (!conn.socket.readNToOutput(size, out, false, false, timeoutMs, sp, log)) {
            log.logError("Failed to read chunk data.");
            conn.quickCloseHttpConnection(pm, log);
            return false;
        }
        total += size;
        if (!conn.socket.readNToBuffer(2, crlf, timeoutMs, sp, log)) {
            conn.quickCloseHttpConnection(pm, log);
            log.logError("Failed to read trailing CRLF after chunk.");
            return false;
        }
        if (crlf.getSize() != 2 || !crlf.equalsBytes("\r\n", 2)) {
            log.logError(crlf.getSize() < 2 ? "chunk response error 1" : "chunk response error 2");
            conn.quickCloseHttpConnection(pm, log);
            return false;
        }
    }
}

bool HttpExchange::readResponseBody(HttpConnection &conn, HttpControl &control, HttpResult &result, bool isHead,
                                    DataBuffer *pending, _zdOutput &out, bool memoryOutput, SocketParams &sp,
                                    LogBase &log)
{
    LogContextExitor ctx(log, "readResponseBody");
    ProgressMonitor *pm = sp.m_progressMonitor;
    HttpResponseHeader &resp = result.response;
    const int32_t status = resp.statusCode;
    if (bodyForbidden(isHead, status)) {
        if (log.m_verboseLogging)
            log.logInfo("No response body to receive...");
        return true;
    }
    const bool chunked = resp.hasFieldWithValue("Transfer-Encoding", "chunked");
    const bool hasLength = resp.hasContentLength != 0;
    const uint64_t length = resp.contentLength;
    if (hasLength && !chunked) {
        log.logDataInt64("contentLength", static_cast<int64_t>(length));
        if (pm)
            pm->progressInfoInt64("ResponseContentLength", static_cast<int64_t>(length));
    }
    if (chunked && log.m_verboseLogging)
        log.logInfo("Response is chunked.");
    if (!chunked && !hasLength) {
        if (log.m_verboseLogging)
            log.logInfo("Response has no content-length.");
        StringBuffer connection;
        resp.getHeaderField("connection", connection);
        connection.trimWhitespace();
        if (status >= 300 && !connection.equalsIgnoreCase("close")) {
            // The unread rest would be taken for the next response.
            conn.quickCloseHttpConnection(pm, log);
            return true;
        }
        return readUntilClose(conn, control, pending, out, memoryOutput, sp, log);
    }
    if (!chunked && length == 0) {
        if (log.m_verboseLogging)
            log.logInfo("No response body to receive...");
        return true;
    }
    const uint64_t limit = bodyLimit(control, memoryOutput);
    if (!chunked) {
        if (limit && length > limit) {
            tooLarge(conn, control, memoryOutput, length, sp, log);
            return false;
        }
        if (pm && control.PercentDoneOnDownload)
            pm->progressReset(static_cast<int64_t>(length) + pm->amountConsumed(), log);
        if (memoryOutput) {
            auto *mem = dynamic_cast<OutputDataBuffer *>(&out);
            if (mem && !mem->ensureCapacity(static_cast<uint32_t>(length))) {
                log.logError("Failed to allocate memory for HTTP response data.");
                return false;
            }
        }
    }
    httpevents::info(pm, "HttpInfo", "Begin reading response body...");
    if (chunked) {
        pushBack(conn, pending);
        const bool suspended = pm && pm->isSuspended();
        if (pm)
            pm->setSuspended(true);
        const bool ok = readChunkedResponse(conn, static_cast<uint32_t>(control.ReadTimeoutMs), limit, out, sp, log);
        if (pm)
            pm->setSuspended(suspended);
        return ok;
    }
    return readSized(conn, control, length, pending, out, sp, log);
}

bool HttpExchange::checkUngzipResponse(HttpControl &control, DataBuffer &body, HttpResult &result,
                                       ProgressMonitor *pm, LogBase &log)
{
    LogContextExitor ctx(log, "checkUngzipResponse");
    if (!isGzipEncoded(result))
        return true;
    if (body.getSize() == 0 && !control.StreamResponseBodyPath.isEmpty()) {
        if (!Gzip::fileHasGzipMagicAt(control.StreamResponseBodyPath.getString(), 0))
            return true;
        return Gzip::inPlaceUnGzipFile(control.StreamResponseBodyPath.getString(), 0, log, pm,
                                       control.MaxResponseSize);
    }
    if (body.getSize() <= 10 || body.getData()[0] != 0x1F || body.getData()[1] != 0x8B)
        return true;
    log.logInfo("decompressing GZIP response...");
    httpevents::info(pm, "HttpInfo", "UnGzipping response data");
    DataBuffer plain;
    if (!Gzip::unGzipData(body, plain, log, pm, bodyLimit(control, true))) {
        log.logError("Failed to ungzip response data.");
        return false;
    }
    body.swapContents(plain);
    if (pm)
        pm->progressInfoInt64("UnGzippedLength", static_cast<int64_t>(body.getSize()));
    return true;
}
