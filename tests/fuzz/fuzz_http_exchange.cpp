// What a server sends, fed to the engine's full and quick requests: a
// loopback listener answers each request with the input bytes and closes.
// The first byte picks the road (even: full POST, odd: quick GET) and the
// response-size limit; the rest is the server's answer.
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "http/engine/HttpConnPool.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpRequestLoops.h"
#include "http/engine/HttpResult.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsSettings.h"

namespace {

int listenLoopback(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// Answers one connection: waits for the request head, sends the bytes, closes.
void answerOnce(int listener, const uint8_t *bytes, size_t n)
{
    const int conn = ::accept(listener, nullptr, nullptr);
    if (conn < 0)
        return;
    timeval tv{1, 0};
    ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    ::recv(conn, buf, sizeof buf, 0);
    size_t sent = 0;
    while (sent < n) {
        const ssize_t k = ::send(conn, bytes + sent, n - sent, MSG_NOSIGNAL);
        if (k <= 0)
            break;
        sent += static_cast<size_t>(k);
    }
    ::close(conn);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int port = 0;
    const int listener = listenLoopback(port);
    if (listener < 0)
        return 0;
    std::thread server(answerOnce, listener, data + 1, size - 1);
    HttpControl control;
    control.ReadTimeoutMs = 300;
    control.cacheControl.FetchFromCache = 0;
    control.cacheControl.UpdateCache = 0;
    control.FollowRedirects = 0;
    control.MaxResponseSize = (data[0] & 2) ? 4096 : 0;
    _clsTls client;
    HttpConnPool pool;
    HttpResult result;
    LogNull log;
    SocketParams sp(nullptr);
    DataBuffer body;
    HttpConnection *conn = pool.findAddHttpConn("127.0.0.1", port, false, false, control, client, log);
    if (data[0] & 1) {
        UrlObject url;
        const std::string text = "http://127.0.0.1:" + std::to_string(port) + "/f";
        if (url.urlObject_loadUrl(text.c_str(), log))
            HttpRequestLoops::retryAfterLostConnectionDiscovered3(conn, pool, url, "GET", control, client, body,
                                                                  result, sp, log);
    } else {
        _zdHttpRequest request;
        request.setVerb("POST");
        request.setPath("/api");
        request.setBodyString("{\"a\":1}");
        HttpRequestLoops::retryAfterLostConnectionDiscovered2(conn, pool, control, client, "127.0.0.1", port, false,
                                                              false, request, result, body, sp, log);
    }
    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
    return 0;
}
