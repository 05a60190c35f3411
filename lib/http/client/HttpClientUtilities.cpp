// Small utilities of the HTTP client: the rendered text of a GET, the quick
// header edits, URL helpers, the server certificate fetch, and the clearing
// of the DNS cache and the in-memory cookies.
#include "http/client/ClsHttp.h"

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "core/strings/UrlEncode.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpQuickRequest.h"
#include "http/engine/HttpResult.h"
#include "http/url/UrlObject.h"
#include "http/url/ZandrelUrl.h"
#include "net/socket/DnsCache.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "pki/api/ClsCert.h"
#include "os/io/OutputDataBuffer.h"

bool ClsHttp::RenderGet(XString &url, XString &out)
{
    url.trim();
    out.clear();
    CritSecExitor lock(this);
    enterMethod("RenderGet");
    LogBase &lg = log();
    if (!m_bg.checkNotRunning(lg))
        return false;
    substituteUrlVars(url);
    UrlObject parsed;
    bool ok = parsed.urlObject_loadUrl(url.getUtf8(), lg);
    if (ok) {
        // An unpooled connection that is never opened: the engine only composes the text.
        HttpConnection conn;
        HttpResult result;
        DataBuffer body;
        OutputDataBuffer sink(&body);
        SocketParams sp(nullptr);
        settings().RenderOnly = 1;
        ok = HttpQuickRequest::quickHttpRequest(conn, parsed, "GET", settings(), *this, sink, true, result, sp, lg);
        settings().RenderOnly = 0;
        setConnectFailReason(sp.m_connectFailReason);
        out.setFromAnsi(settings().RenderedRequest.getString());
    }
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::AddQuickHeader(XString &name, XString &value)
{
    CritSecExitor lock(this);
    enterMethod("AddQuickHeader");
    setRequestHeaderCore(name, value);
    log().leaveContext();
    return true;
}

bool ClsHttp::RemoveQuickHeader(XString &name)
{
    CritSecExitor lock(this);
    enterMethod("RemoveQuickHeader");
    settings().DefaultHeaders.removeField(name.getUtf8(), true);
    log().leaveContext();
    return true;
}

bool ClsHttp::GetDomain(XString &url, XString &out)
{
    CritSecExitor lock(this);
    enterMethod("GetDomain");
    url.trim();
    out.clear();
    StringBuffer host;
    const bool ok = ZandrelUrl::getUrlHost(url.getUtf8(), host);
    if (ok)
        out.setFromSbUtf8(host);
    log().leaveContext();
    return ok;
}

bool ClsHttp::UrlEncode(XString &text, XString &out)
{
    StringBuffer sb(text.getUtf8());
    _zdUrlEncode::urlEncodeSb(sb);
    out.setFromSbUtf8(sb);
    return true;
}

bool ClsHttp::UrlDecode(XString &text, XString &out)
{
    StringBuffer sb(text.getUtf8());
    _zdUrlEncode::urlDecodeSb(sb);
    out.setFromSbUtf8(sb);
    return true;
}

ClsCert *ClsHttp::GetServerSslCert(XString &domain, int32_t port, ProgressEvent *progress)
{
    CritSecExitor lock(this);
    enterMethod("GetServerSslCert");
    LogBase &lg = log();
    settings().PercentDoneOnDownload = 1;
    lg.logDataXString("domain", domain);
    lg.logDataLong("port", port);
    ProgressMonitorHolder holder(progress, static_cast<uint32_t>(get_HeartbeatIntervalMs()),
                                 static_cast<uint32_t>(get_PercentScale()), 0);
    Socket2 *socket = Socket2::createNewSocket2(0);
    if (!socket) {
        lg.leaveContext();
        return nullptr;
    }
    socket->addRef();
    SocketParams sp(holder.getPm());
    StringBuffer host(domain.getUtf8());
    ClsCert *result = nullptr;
    if (socket->socket2Connect(host, port, true, *this, static_cast<uint32_t>(settings().ReadTimeoutMs), sp, lg)) {
        // The server's whole chain joins the client's source, which the certificate then shares.
        Certificate *cert = socket->getRemoteServerCerts(getSystemCerts(), lg);
        result = cert ? ClsCert::createFromCertificate(cert, lg) : nullptr;
        if (result)
            result->setSystemCerts(getSystemCerts());
        else
            lg.logError("No SSL certificate.");
    }
    setConnectFailReason(sp.m_connectFailReason);
    socket->close(true, false, 300, lg, holder.getPm());
    socket->release();
    logSuccessFailureTo(result != nullptr, lg);
    lg.leaveContext();
    return result;
}

void ClsHttp::DnsCacheClear()
{
    CritSecExitor lock(this);
    enterMethod("DnsCacheClear");
    DnsCache::clear();
    log().leaveContext();
}

void ClsHttp::ClearInMemoryCookies()
{
    CritSecExitor lock(this);
    enterMethod("ClearInMemoryCookies");
    if (!m_bg.checkNotRunning(log()))
        return;
    settings().MemoryCookieJars.clear();
    log().leaveContext();
}

void ClsHttp::SleepMs(int32_t ms) { PsdkWin32::sleepMs(ms > 0 ? static_cast<uint32_t>(ms) : 0); }
