#include "tests/http/engine/EngineTestSupport.h"

#include "tests/support/JsonQuote.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cctype>
#include <set>
#include <sstream>

#include "http/engine/HttpRequestLoops.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "tests/support/TempDir.h"

namespace enginetest {

namespace {

std::string routesJson(const std::vector<Route> &routes)
{
    std::string j = "{";
    for (size_t i = 0; i < routes.size(); ++i) {
        const Route &r = routes[i];
        j += (i ? "," : "") + zdtest::jsonQuote(r.path, true) + ":{\"raw\":[";
        for (size_t k = 0; k < r.raw.size(); ++k)
            j += (k ? "," : "") + zdtest::jsonQuote(r.raw[k], true);
        j += "],\"then\":" + zdtest::jsonQuote(r.then, true) + ",\"read_body\":" + (r.readBody ? "true" : "false") +
             ",\"split\":" + std::to_string(r.split) + ",\"delay\":" + std::to_string(r.delay) +
             ",\"endless\":" + zdtest::jsonQuote(r.endless, true) + "}";
    }
    return j + "}";
}

void writeFile(const std::string &path, const std::string &text)
{
    const std::string tmp = path + ".tmp";
    std::ofstream(tmp, std::ios::binary) << text;
    std::rename(tmp.c_str(), path.c_str());
}

zdtest::TempDir &registryDir()
{
    static zdtest::TempDir dir;
    return dir;
}

} // namespace

std::string sized(const std::string &status, const std::string &body, const std::string &fields)
{
    return "HTTP/1.1 " + status + "\r\n" + fields + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

bool ScriptedPeer::start(const std::vector<Route> &routes)
{
    setRoutes(routes);
    return m_fx.start("http_peer.py", "scripted", {m_fx.path("routes.json"), m_fx.path("requests.log"), "60"});
}

void ScriptedPeer::setRoutes(const std::vector<Route> &routes) { writeFile(m_fx.path("routes.json"), routesJson(routes)); }

std::string ScriptedPeer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<std::string> ScriptedPeer::requests() const
{
    std::vector<std::string> out;
    std::ifstream in(m_fx.path("requests.log"));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

int ScriptedPeer::connections() const
{
    std::set<std::string> seen;
    for (const auto &r : requests())
        seen.insert(loggedField(r, "conn"));
    return static_cast<int>(seen.size());
}

std::string loggedField(const std::string &request, const std::string &key)
{
    const std::string tag = "\"" + key + "\": ";
    size_t at = request.find(tag);
    if (at == std::string::npos)
        return "";
    at += tag.size();
    std::string out;
    if (request[at] != '"') {
        while (at < request.size() && std::isdigit(static_cast<unsigned char>(request[at])))
            out += request[at++];
        return out;
    }
    for (++at; at < request.size() && request[at] != '"'; ++at) {
        if (request[at] == '\\' && at + 1 < request.size())
            out += request[at++];
        out += request[at];
    }
    return out;
}

std::string loggedHeader(const std::string &request, const std::string &name)
{
    const size_t at = request.find("\"headers\": {");
    if (at == std::string::npos)
        return "";
    const size_t end = request.find('}', at);
    return loggedField(request.substr(at, end - at), name);
}

std::string text(const DataBuffer &db)
{
    return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize());
}

Engine::Engine()
{
    ::unsetenv("http_proxy");
    ::unsetenv("https_proxy");
    ::unsetenv("no_proxy");
    ::setenv("ZANDREL_REGISTRY_DIR", registryDir().path().c_str(), 1);
    control.ReadTimeoutMs = 2000;
    control.cacheControl.FetchFromCache = 0;
    control.cacheControl.UpdateCache = 0;
    control.RedirectVerb.setString("GET");
    client.put_ConnectTimeoutMs(2000);
}

bool Engine::post(int port, const std::string &path, const std::string &json, DataBuffer &body)
{
    _zdHttpRequest request;
    request.setVerb("POST");
    request.setPath(path.c_str());
    request.setHeaderField("Content-Type", "application/jsonrequest", false);
    request.setBodyString(json.c_str());
    for (const auto &f : requestFields)
        request.setHeaderField(f.first.c_str(), f.second.c_str(), false);
    HttpConnection *conn = pool.findAddHttpConn("127.0.0.1", port, false, false, control, client, log);
    return HttpRequestLoops::retryAfterLostConnectionDiscovered2(conn, pool, control, client, "127.0.0.1", port,
                                                                 false, false, request, result, body, sp, log);
}

bool Engine::quick(const char *verb, const std::string &url, DataBuffer &body)
{
    UrlObject u;
    if (!u.urlObject_loadUrl(url.c_str(), log))
        return false;
    HttpConnection *conn = pool.findAddHttpConn(u.host.getString(), u.port, u.tls != 0, false, control, client, log);
    return HttpRequestLoops::retryAfterLostConnectionDiscovered3(conn, pool, u, verb, control, client, body, result,
                                                                 sp, log);
}

bool Engine::download(const std::string &url, const std::string &path, bool append, bool resume, int64_t &added)
{
    UrlObject u;
    if (!u.urlObject_loadUrl(url.c_str(), log))
        return false;
    HttpConnection *conn = pool.findAddHttpConn(u.host.getString(), u.port, u.tls != 0, false, control, client, log);
    return HttpRequestLoops::retryAfterLostConnectionDiscovered1(conn, pool, u, control, client, path.c_str(), append,
                                                                 resume, result, added, sp, log);
}

std::string Engine::logText() { return authtest::logText(log); }

} // namespace enginetest
