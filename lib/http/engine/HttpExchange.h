// One HTTP exchange on a connection: the full request with its body, and the
// steps it shares with quick requests (sending the header, reading the
// response header and body by length, in chunks or until close, un-gzipping).
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class DataBuffer;
class HttpConnection;
class HttpControl;
class HttpRequestData;
class HttpResult;
class LogBase;
class ProgressMonitor;
class SocketParams;
class _clsTls;
class _zdOutput;

class HttpExchange {
public:
    virtual ~HttpExchange() = default;

    static bool fullHttpRequest(HttpConnection &conn, bool authOnly, int32_t bodyKind, const char *host, int32_t port,
                                bool tls, bool hostIsIpv6, HttpControl &control, _clsTls &client,
                                const StringBuffer &startLine, const StringBuffer &target, const StringBuffer &header,
                                HttpRequestData &data, HttpResult &result, DataBuffer &body, SocketParams &sp,
                                LogBase &log);
    // Sends the header's bytes (with a small body behind them, when the
    // exchange puts one there) in pieces of 4096 bytes.
    static bool sendRequestHeader(HttpConnection &conn, const unsigned char *bytes, uint32_t n, uint32_t timeoutMs,
                                  SocketParams &sp, _clsTls &client, LogBase &log);
    static bool sendRequestBody(HttpConnection &conn, bool authOnly, int32_t bodyKind, HttpRequestData &data,
                                uint32_t timeoutMs, SocketParams &sp, _clsTls &client, LogBase &log);
    // After a body send that failed: whether the server's answer came meanwhile
    // or waits to be read (a server that refuses a body may answer, then close
    // or reset before taking the rest), unless the caller aborted.
    static bool answeredDuringBody(HttpConnection &conn, SocketParams &sp, LogBase &log);
    static bool readResponseHeader(HttpConnection &conn, HttpControl &control, DataBuffer *pending,
                                   DataBuffer &header, SocketParams &sp, LogBase &log);
    // Reads heads until a final (non-1xx) one and loads it into the result.
    static bool readFinalResponseHeader(HttpConnection &conn, HttpControl &control, DataBuffer *pending,
                                        HttpResult &result, SocketParams &sp, LogBase &log);
    // After a successful send: the events, the abort check and the final response header.
    static bool sentThenReadHeader(HttpConnection &conn, HttpControl &control, DataBuffer *pending,
                                   HttpResult &result, SocketParams &sp, LogBase &log);
    static bool loadResponseHeader(HttpConnection &conn, HttpControl &control, const DataBuffer &header,
                                   HttpResult &result, SocketParams &sp, LogBase &log);
    static bool checkRequiredContentType(HttpConnection &conn, HttpControl &control, HttpResult &result,
                                         ProgressMonitor *pm, LogBase &log);
    // memoryOutput: the output is a buffer (the 4 GiB memory cap applies).
    static bool readResponseBody(HttpConnection &conn, HttpControl &control, HttpResult &result, bool isHead,
                                 DataBuffer *pending, _zdOutput &out, bool memoryOutput, SocketParams &sp,
                                 LogBase &log);
    static bool readChunkedResponse(HttpConnection &conn, uint32_t timeoutMs, uint64_t maxSize, _zdOutput &out,
                                    SocketParams &sp, LogBase &log);
    static bool checkUngzipResponse(HttpControl &control, DataBuffer &body, HttpResult &result, ProgressMonitor *pm,
                                    LogBase &log);
    static bool isGzipEncoded(HttpResult &result);

    static constexpr uint64_t kMemoryCap = 0x100000000ULL;
    // A response head (or a trailer section) as a whole, and one chunk-size
    // or trailer line: a peer that never ends a line must not fill memory.
    static constexpr uint32_t kMaxHeadBytes = 256 * 1024;
    static constexpr uint32_t kMaxLineBytes = 8 * 1024;
    // kMaxHeadBytes, or MaxResponseSize when that is smaller.
    static uint32_t headLimit(const HttpControl &control);
};
