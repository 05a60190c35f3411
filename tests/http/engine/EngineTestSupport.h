// The HTTP engine under test against the scripted peer of
// tests/fixtures/http/http_peer.py: routes written as JSON, the peer's
// request log read back, and an engine with its settings, pool and result.
#pragma once

#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/ZdLogger.h"
#include "http/engine/HttpConnPool.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpResult.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsSettings.h"
#include "tests/http/auth/AuthTestSupport.h"

namespace enginetest {

struct Route {
    std::string path;
    std::vector<std::string> raw;  // one answer per request, the last one repeated
    std::string then = "keep";
    bool readBody = true;
    int split = 0;
    double delay = 0;
    std::string endless{};  // repeated after the answer until the client hangs up
};

// "HTTP/1.1 <status>" with the fields and a Content-Length for the body.
std::string sized(const std::string &status, const std::string &body, const std::string &fields = "");

class ScriptedPeer {
public:
    // Fails the test when the peer does not come up.
    bool start(const std::vector<Route> &routes);
    void setRoutes(const std::vector<Route> &routes);
    int port() const { return m_fx.port(); }
    std::string url(const std::string &path) const;
    // The request log: one JSON object per line.
    std::vector<std::string> requests() const;
    // Distinct connections that carried requests.
    int connections() const;

private:
    authtest::BackgroundFixture m_fx;
};

// The value of a header field of one logged request ("" when absent).
std::string loggedHeader(const std::string &request, const std::string &name);
std::string loggedField(const std::string &request, const std::string &key);

struct Engine {
    Engine();
    HttpControl control;
    _clsTls client;
    HttpConnPool pool;
    HttpResult result;
    _zdLogger log;
    SocketParams sp{nullptr};
    // Extra header fields of the requests that post sends.
    std::vector<std::pair<std::string, std::string>> requestFields;

    bool post(int port, const std::string &path, const std::string &json, DataBuffer &body);
    bool get(const std::string &url, DataBuffer &body) { return quick("GET", url, body); }
    bool quick(const char *verb, const std::string &url, DataBuffer &body);
    bool download(const std::string &url, const std::string &path, bool append, bool resume, int64_t &added);
    std::string logText();
    int status() const { return result.response.statusCode; }
};

std::string text(const DataBuffer &db);

} // namespace enginetest
