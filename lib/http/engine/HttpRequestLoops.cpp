#include "http/engine/HttpRequestLoops.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "http/auth/ZandrelSSPI.h"
#include "http/engine/HttpAuthorization.h"
#include "http/engine/HttpConnPool.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpDownload.h"
#include "http/engine/HttpExchange.h"
#include "http/engine/HttpQuickRequest.h"
#include "http/engine/HttpRequestBuilder.h"
#include "http/engine/HttpResult.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsSettings.h"
#include "os/io/OutputDataBuffer.h"

namespace {

constexpr int kMaxRequestsAlongChain = 10;
constexpr int kQuickMaxRedirects = 16;
constexpr int kQuickMaxExchanges = 20;
constexpr int kMaxAuthExchanges = 10;

// What a loop run knows of its authentication handshake.
struct AuthState {
    int passes = 0;
    int exchanges = 0;
    bool started = false;
    bool secondLeg = false;
    bool authOnly = false;
    bool sspiDone = false;
    // The connection's Digest value was just made for the next request.
    bool digestFresh = false;
    ZandrelSSPI sspi;
};

// Every request but the one a Digest answer was made for gets its own value.
void prepareDigest(HttpConnection &conn, AuthState &auth, const char *verb, const char *uri, HttpControl &control,
                   LogBase &log)
{
    if (!auth.digestFresh)
        HttpAuthorization::nextRequestValue(conn.authorization, verb, uri, control, log);
    auth.digestFresh = false;
}

// How the three loops differ in answering a 401.
struct AuthRules {
    const char *computeFailed;
    bool computeFailureStands;  // the 401 stays the result and the call succeeds
    bool basicNeverAnswered;    // downloads end at a Basic challenge
    const char *basicError1;
    const char *basicError2;
};

const AuthRules kFullRules = {"computeAuthorization failed (2).", false, false,
                              "Cannot automatically choose non-secure Basic authentication for non-SSL/TLS connections...",
                              "Set the BasicAuth property to explicitly request Basic authentication."};
const AuthRules kDownloadRules = {"computeAuthorization failed (1).", true, true, nullptr, nullptr};
const AuthRules kQuickRules = {"computeAuthorization failed (3).", true, false,
                               "Cannot automatically choose non-secure Basic authentication for non-SSL/TLS connections..",
                               "Set the BasicAuth property to explicitly request Basic authentication"};

enum class AuthStep { NextPass, Stands, EndCall, Failed };

// Withholds, for the rest of the call, every credential that must not reach
// another origin: the Authorization and Cookie fields of the client's defaults
// and of the request, the bearer token and the login's Basic or computed
// values. What the caller set comes back when the loop ends.
class CredentialGuard {
public:
    CredentialGuard(HttpControl &control, _zdHttpRequest *request) : m_control(control), m_request(request)
    {
        m_method.setString(control.AuthMethod.getString());
        m_token.setSecure(true);
    }
    ~CredentialGuard()
    {
        m_control.AuthMethod.setString(m_method.getString());
        if (!m_crossed)
            return;
        m_control.DefaultHeaders.copyFrom(m_defaults);
        m_control.AuthToken.copyFromX(m_token);
        if (m_request)
            m_request->mimeHeader.copyFrom(m_requestFields);
    }
    CredentialGuard(const CredentialGuard &) = delete;
    CredentialGuard &operator=(const CredentialGuard &) = delete;

    void leaveOrigin(LogBase &log)
    {
        m_crossed = true;
        log.logInfo("Redirecting to a different host...");
        m_defaults.copyFrom(m_control.DefaultHeaders);
        if (m_control.DefaultHeaders.hasField("Authorization"))
            log.logInfo("Removing Authorization header..");
        withhold(m_control.DefaultHeaders);
        if (m_request) {
            m_requestFields.copyFrom(m_request->mimeHeader);
            withhold(m_request->mimeHeader);
        }
        m_token.copyFromX(m_control.AuthToken);
        if (!m_control.AuthToken.isEmpty()) {
            log.logInfo("Clearing Auth Bearer Token..");
            m_control.AuthToken.clear();
        }
        m_control.AuthMethod.setString("none");
    }
    bool crossed() const { return m_crossed; }

private:
    static void withhold(MimeHeader &fields)
    {
        fields.removeField("Authorization", true);
        fields.removeField("Cookie", true);
    }

    HttpControl &m_control;
    _zdHttpRequest *m_request;
    StringBuffer m_method;
    MimeHeader m_defaults;
    MimeHeader m_requestFields;
    XString m_token;
    bool m_crossed = false;
};

bool sameOrigin(const StringBuffer &host, int32_t port, bool tls, const UrlObject &to)
{
    return (to.tls != 0) == tls && to.port == port && host.equalsIgnoreCaseSb(to.host);
}

AuthStep answer401(const AuthRules &rules, const char *path, const char *verb, const char *host, bool tls,
                   HttpConnection &conn, HttpResult &result, HttpControl &control, AuthState &auth,
                   ProgressMonitor *pm, LogBase &log)
{
    if (++auth.exchanges > kMaxAuthExchanges)
        return AuthStep::Stands;
    if (!HttpAuthorization::computeAuthorization(path, verb, host, result, control, auth.started, &auth.sspi,
                                                 auth.sspiDone, conn.authorization, pm, log)) {
        log.logError(rules.computeFailed);
        conn.authorization.clear();
        return rules.computeFailureStands ? AuthStep::EndCall : AuthStep::Failed;
    }
    const StringBuffer &value = conn.authorization;
    if (value.beginsWithIgnoreCase("Digest")) {
        ++auth.passes;
        auth.digestFresh = true;
        return AuthStep::NextPass;
    }
    if (value.beginsWithIgnoreCase("Basic")) {
        if (rules.basicNeverAnswered) {
            conn.authorization.secureClear();
            return AuthStep::EndCall;
        }
        if (tls) {
            ++auth.passes;
            return AuthStep::NextPass;
        }
        log.logError(rules.basicError1);
        log.logError(rules.basicError2);
        conn.authorization.secureClear();
        return AuthStep::Stands;
    }
    if (value.beginsWithIgnoreCase("NTLM")) {
        if (auth.started) {
            auth.secondLeg = true;
            ++auth.passes;
        } else {
            auth.started = true;
            auth.authOnly = true;
        }
        return AuthStep::NextPass;
    }
    if (value.beginsWithIgnoreCase("Negotiate") || value.beginsWithIgnoreCase("Kerberos")) {
        if (auth.started) {
            if (auth.sspiDone)
                ++auth.passes;
        } else {
            auth.started = true;
            auth.authOnly = true;
        }
        return AuthStep::NextPass;
    }
    return AuthStep::Stands;
}

bool isRedirectStatus(int32_t status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 307 and 308 repeat the request as it was: same method, same body.
bool keepsMethod(int32_t status) { return status == 307 || status == 308; }

// Resolves a redirect answer into newUrl: 0 not followed, 1 follow, -1 failed.
int redirectTarget(HttpResult &result, const StringBuffer &requestUrl, bool follow, const char *noUrlError,
                   const char *badUrlError, UrlObject &newUrl, ProgressMonitor *pm, LogBase &log)
{
    if (!isRedirectStatus(result.response.statusCode))
        return 0;
    StringBuffer location, url;
    const bool have = result.getRedirectUrl(requestUrl.getString(), location, url, log);
    if (have)
        result.finalRedirectUrl.setString(url.getString());
    if (!follow)
        return 0;
    if (!have) {
        log.logError(noUrlError);
        result.redirectFailed = 1;
        return -1;
    }
    result.wasRedirected = 1;
    if (log.m_verboseLogging)
        log.logDataSb("redirectUrl", url);
    if (!HttpRequestLoops::fireRedirect(pm, requestUrl.getString(), location.getString(), url.getString())) {
        log.logError("Redirect aborted by application callback.");
        result.redirectFailed = 1;
        return -1;
    }
    if (!newUrl.urlObject_loadUrl(url.getString(), log)) {
        log.logError(badUrlError);
        result.redirectFailed = 1;
        return -1;
    }
    return 1;
}

// The URL loops resolve a redirect against the URL they asked for.
int urlRedirectTarget(HttpResult &result, const UrlObject &url, bool follow, UrlObject &next, ProgressMonitor *pm,
                      LogBase &log)
{
    return redirectTarget(result, url.url, follow, "Failed to get redirect URL.", "Redirect URL is invalid.", next, pm,
                          log);
}

// The connection for the redirect target; the old connection's value goes
// along only within one origin.
HttpConnection *redirectConnection(HttpConnPool &pool, HttpConnection *from, const StringBuffer &fromHost,
                                   int32_t fromPort, bool fromTls, const UrlObject &to, CredentialGuard &guard,
                                   HttpControl &control, _clsTls &client, HttpResult &result, LogBase &log)
{
    StringBuffer carried;
    carried.setSecure(true);
    const bool keep = !guard.crossed() && sameOrigin(fromHost, fromPort, fromTls, to) &&
                      from->getHost().equalsIgnoreCaseSb(to.host);
    if (keep)
        carried.setString(from->authorization.getString());
    else if (!guard.crossed())
        guard.leaveOrigin(log);
    HttpConnection *next = pool.findAddHttpConn(to.host.getString(), to.port, to.tls != 0, true, control, client, log);
    if (!next) {
        log.logError("Unable to get a new HTTP connection object for redirection.");
        result.redirectFailed = 1;
        return nullptr;
    }
    next->setSessionLogFilename(pool.sessionLogFilename);
    next->authorization.setString(carried.getString());
    return next;
}

// The URL loops drop a handshake's stored value after each exchange and
// answer a 401 while no pass has ended a handshake.
AuthStep urlLoopAuth(const AuthRules &rules, UrlObject &url, const char *verb, HttpConnection &conn,
                     HttpResult &result, HttpControl &control, AuthState &auth, const CredentialGuard &guard,
                     ProgressMonitor *pm, LogBase &log)
{
    if (auth.started || auth.secondLeg)
        conn.authorization.clear();
    if (result.response.statusCode != 401 || auth.passes != 0 || guard.crossed())
        return AuthStep::Stands;
    StringBuffer path;
    url.getPathWithQuery(path);
    return answer401(rules, path.getString(), verb, url.host.getString(), url.tls != 0, conn, result, control, auth,
                     pm, log);
}

// The URL loops answer a Digest challenge over the path with its query.
void prepareUrlDigest(HttpConnection &conn, AuthState &auth, const UrlObject &url, const char *verb,
                      HttpControl &control, LogBase &log)
{
    StringBuffer uri;
    url.getPathWithQuery(uri);
    prepareDigest(conn, auth, verb, uri.getString(), control, log);
}

// Moves a URL loop to the redirect target; null when no connection is had.
HttpConnection *followUrlRedirect(HttpConnPool &pool, HttpConnection *conn, UrlObject &url, const UrlObject &next,
                                  CredentialGuard &guard, HttpControl &control, _clsTls &client, HttpResult &result,
                                  LogBase &log)
{
    HttpConnection *nextConn =
        redirectConnection(pool, conn, url.host, url.port, url.tls != 0, next, guard, control, client, result, log);
    if (nextConn)
        url.urlObject_loadUrl(next.url.getString(), log);
    return nextConn;
}

// Runs a loop; once more when it failed on a kept-alive connection that was
// found dead, unless it had followed a redirect away from that connection.
template <typename Loop>
bool withLostConnectionRetry(HttpConnection *conn, const char *tag, LogBase &log, Loop loop)
{
    bool followed = false;
    if (loop(followed))
        return true;
    if (followed || !conn || conn->newlyConnected || !(conn->lostReadingHeader || conn->lostSendingHeader))
        return false;
    LogContextExitor ctx(log, tag);
    return loop(followed);
}

bool tooManyRedirects(HttpResult &result, LogBase &log)
{
    log.logError("Too many redirects.");
    result.redirectFailed = 1;
    return false;
}

} // namespace

bool HttpRequestLoops::fireRedirect(ProgressMonitor *pm, const char *requestUrl, const char *location,
                                    const char *newUrl)
{
    ProgressEvent *sink = pm ? pm->getEventSink() : nullptr;
    if (!sink || !requestUrl || !newUrl || !location)
        return true;
    pm->progressInfo("HttpRedirect", location);
    bool abort = false;
    sink->redirect(requestUrl, newUrl, &abort);
    return !abort;
}

bool HttpRequestLoops::a_synchronousRequest(HttpConnection *conn, HttpConnPool &pool, HttpControl &control,
                                            _clsTls &client, const char *hostText, int32_t port, bool tls,
                                            bool hostIsIpv6, _zdHttpRequest &request, HttpResult &result,
                                            DataBuffer &body, SocketParams &sp, LogBase &log, bool &followed)
{
    LogContextExitor ctx(log, "a_synchronousRequest");
    followed = false;
    if (!conn)
        return false;
    ProgressMonitor *pm = sp.m_progressMonitor;
    result.resetResponse();
    StringBuffer origVerb, origPath, origHostField;
    request.getVerb(origVerb);
    request.getPath(origPath);
    request.getHeaderField("Host", origHostField);
    StringBuffer host(hostText ? hostText : "");
    AuthState auth;
    CredentialGuard guard(control, &request);
    bool ok = false;
    int redirects = 0;
    for (;;) {
        body.clearData();
        {
            StringBuffer path, verb;
            request.getPath(path);
            request.getVerb(verb);
            prepareDigest(*conn, auth, verb.getString(), path.getString(), control, log);
        }
        StringBuffer authValue(conn->authorization);
        bool exchanged = false;
        for (int proxyTry = 0; !exchanged; ++proxyTry) {
            control.ProxyTunnel = 0;
            if (tls || conn->proxyAuthNeedsTunnel()) {
                control.ProxyTunnel = 1;
                conn->proxyTunnel = 1;
            }
            StringBuffer startLine, target, header;
            int32_t kind = 0;
            const bool authOnly = auth.authOnly;
            if (!request.generateRequestHeader(authOnly, host, port, tls,
                                               authValue.isEmpty() ? nullptr : authValue.getString(), control,
                                               &client, startLine, target, header, kind, log, sp))
                goto done;
            if (auth.started || auth.secondLeg) {
                conn->authorization.clear();
                auth.authOnly = false;
            }
            result.requestPath.clear();
            request.getPath(result.requestPath);
            exchanged = HttpExchange::fullHttpRequest(*conn, authOnly, kind, host.getString(), port, tls, hostIsIpv6,
                                                      control, client, startLine, target, header, request.reqData,
                                                      result, body, sp, log);
            if (!exchanged && redirects > 0)
                result.redirectFailed = 1;
            if (exchanged)
                break;
            if (result.response.statusCode != 407 || proxyTry > 0 ||
                !HttpQuickRequest::takeProxyAuthMethod(*conn, client, result, "proxyAuthMethodRequired1", log))
                goto done;
            log.logInfo("Retrying the HTTP request with the indicated proxy authentication method..");
            conn->quickCloseHttpConnection(pm, log);
        }
        ok = true;
        if (result.response.statusCode == 401 && auth.passes == 0 && !guard.crossed()) {
            StringBuffer path, verb;
            request.getPath(path);
            request.getVerb(verb);
            const AuthStep step = answer401(kFullRules, path.getString(), verb.getString(), host.getString(), tls,
                                            *conn, result, control, auth, pm, log);
            if (step == AuthStep::Failed) {
                ok = false;
                break;
            }
            if (step == AuthStep::NextPass)
                continue;
            if (step == AuthStep::EndCall)
                break;
        }
        StringBuffer path, verb, requestUrl;
        request.getPath(path);
        request.getVerb(verb);
        HttpRequestBuilder::buildUrl(host.getString(), port, tls, path.getString(), requestUrl);
        if (log.m_verboseLogging)
            log.logDataSb("originalUrl", requestUrl);
        UrlObject next;
        const int target = redirectTarget(result, requestUrl, control.FollowRedirects && !verb.equalsIgnoreCase("HEAD"),
                                          "Failed to get redirect location.", "Invalid redirect URL.", next, pm, log);
        if (target <= 0) {
            ok = target == 0;
            break;
        }
        if (redirects + 1 >= kMaxRequestsAlongChain) {
            ok = tooManyRedirects(result, log);
            break;
        }
        HttpConnection *nextConn =
            redirectConnection(pool, conn, host, port, tls, next, guard, control, client, result, log);
        if (!nextConn) {
            ok = false;
            break;
        }
        StringBuffer nextPath;
        next.getPathWithQuery(nextPath);
        request.setPath(nextPath.getString());
        if (!control.RedirectVerb.isEmpty() && !keepsMethod(result.response.statusCode))
            request.setVerb(control.RedirectVerb.getString());
        // A Host field names the server it was set for; another one gets its own.
        if (next.port != port || !host.equalsIgnoreCaseSb(next.host))
            request.setHeaderField("Host", "", true);
        host.setString(next.host.getString());
        port = next.port;
        tls = next.tls != 0;
        hostIsIpv6 = next.ipv6 != 0;
        result.resetResponse();
        conn = nextConn;
        followed = true;
        ++redirects;
        log.logDataLong("redirectCount", redirects);
    }
done:
    request.setVerb(origVerb.getString());
    request.setPath(origPath.getString());
    request.setHeaderField("Host", origHostField.getString(), true);
    log.logDataLong("success", ok ? 1 : 0);
    return ok;
}

bool HttpRequestLoops::a_httpDownload(HttpConnection *conn, HttpConnPool &pool, UrlObject &url, HttpControl &control,
                                      _clsTls &client, const char *localPath, bool append, bool resume,
                                      HttpResult &result, int64_t &bytesAdded, SocketParams &sp, LogBase &log,
                                      bool &followed)
{
    LogContextExitor ctx(log, "a_httpDownload");
    followed = false;
    bytesAdded = 0;
    if (!conn)
        return false;
    ProgressMonitor *pm = sp.m_progressMonitor;
    AuthState auth;
    CredentialGuard guard(control, nullptr);
    int redirects = 0;
    for (;;) {
        result.requestPath.setSb(url.path);
        prepareUrlDigest(*conn, auth, url, "GET", control, log);
        if (!HttpDownload::httpDownloadFile(*conn, url, control, client, localPath, append, resume, result,
                                            bytesAdded, sp, log)) {
            if (redirects > 0)
                result.redirectFailed = 1;
            log.logError("a_httpDownload failed.");
            return false;
        }
        const AuthStep step = urlLoopAuth(kDownloadRules, url, "GET", *conn, result, control, auth, guard, pm, log);
        if (step == AuthStep::NextPass)
            continue;
        if (step != AuthStep::Stands)
            return true;
        UrlObject next;
        const int target = urlRedirectTarget(result, url, control.FollowRedirects != 0, next, pm, log);
        if (target <= 0)
            return target == 0;
        if (redirects + 1 >= kMaxRequestsAlongChain)
            return tooManyRedirects(result, log);
        HttpConnection *nextConn = followUrlRedirect(pool, conn, url, next, guard, control, client, result, log);
        if (!nextConn)
            return false;
        conn = nextConn;
        followed = true;
        ++redirects;
        log.logDataLong("redirectCount", redirects);
    }
}

bool HttpRequestLoops::a_quickReq(HttpConnection *conn, HttpConnPool &pool, UrlObject &url, const char *verbText,
                                  HttpControl &control, _clsTls &client, DataBuffer &body, HttpResult &result,
                                  SocketParams &sp, LogBase &log, bool &followed)
{
    LogContextExitor ctx(log, "a_quickReq");
    followed = false;
    if (!conn)
        return false;
    ProgressMonitor *pm = sp.m_progressMonitor;
    StringBuffer verb(verbText ? verbText : "GET");
    StringBuffer lowerVerb(verb);
    lowerVerb.toLowerCase();
    AuthState auth;
    CredentialGuard guard(control, nullptr);
    int redirects = 0;
    for (int exchange = 0; exchange < kQuickMaxExchanges; ++exchange) {
        body.clearData();
        OutputDataBuffer out(&body);
        result.requestPath.setSb(url.path);
        prepareUrlDigest(*conn, auth, url, verb.getString(), control, log);
        if (!HttpQuickRequest::quickHttpRequest(*conn, url, verb.getString(), control, client, out, true, result, sp,
                                                log))
            return false;
        const AuthStep step =
            urlLoopAuth(kQuickRules, url, verb.getString(), *conn, result, control, auth, guard, pm, log);
        if (step == AuthStep::NextPass)
            continue;
        if (step != AuthStep::Stands)
            return true;
        UrlObject next;
        const int target =
            urlRedirectTarget(result, url, control.FollowRedirects && !lowerVerb.equals("head"), next, pm, log);
        if (target < 0)
            return false;
        if (target > 0 && redirects >= kQuickMaxRedirects) {
            log.logInfo("Redirect count is greater than 16, no longer following redirects.");
            log.logDataLong("redirectCount", redirects + 1);
        } else if (target > 0) {
            HttpConnection *nextConn = followUrlRedirect(pool, conn, url, next, guard, control, client, result, log);
            if (!nextConn)
                return false;
            conn = nextConn;
            followed = true;
            ++redirects;
            continue;
        }
        return HttpExchange::checkUngzipResponse(control, body, result, pm, log);
    }
    return true;
}

bool HttpRequestLoops::retryAfterLostConnectionDiscovered2(HttpConnection *conn, HttpConnPool &pool,
                                                           HttpControl &control, _clsTls &client, const char *host,
                                                           int32_t port, bool tls, bool hostIsIpv6,
                                                           _zdHttpRequest &request, HttpResult &result,
                                                           DataBuffer &body, SocketParams &sp, LogBase &log)
{
    return withLostConnectionRetry(conn, "retryAfterLostConnectionDiscovered2", log, [&](bool &followed) {
        return a_synchronousRequest(conn, pool, control, client, host, port, tls, hostIsIpv6, request, result, body,
                                    sp, log, followed);
    });
}

bool HttpRequestLoops::retryAfterLostConnectionDiscovered1(HttpConnection *conn, HttpConnPool &pool, UrlObject &url,
                                                           HttpControl &control, _clsTls &client,
                                                           const char *localPath, bool append, bool resume,
                                                           HttpResult &result, int64_t &bytesAdded,
                                                           SocketParams &sp, LogBase &log)
{
    return withLostConnectionRetry(conn, "retryAfterLostConnectionDiscovered1", log, [&](bool &followed) {
        return a_httpDownload(conn, pool, url, control, client, localPath, append, resume, result, bytesAdded, sp,
                              log, followed);
    });
}

bool HttpRequestLoops::retryAfterLostConnectionDiscovered3(HttpConnection *conn, HttpConnPool &pool, UrlObject &url,
                                                           const char *verb, HttpControl &control, _clsTls &client,
                                                           DataBuffer &body, HttpResult &result, SocketParams &sp,
                                                           LogBase &log)
{
    return withLostConnectionRetry(conn, "retryAfterLostConnectionDiscovered3", log, [&](bool &followed) {
        return a_quickReq(conn, pool, url, verb, control, client, body, result, sp, log, followed);
    });
}
