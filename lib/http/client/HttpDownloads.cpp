// Downloads of the HTTP client into a local file through the engine's
// download loop; a download succeeds only when a 2xx body was written.
#include "http/client/ClsHttp.h"

#include <chrono>
#include <unistd.h>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpRequestLoops.h"
#include "http/url/UrlObject.h"
#include "net/socket/SocketParams.h"

namespace {

// Credentials from the URL's authority answer this request only; the
// client's own come back afterwards.
class UrlCredentials {
public:
    UrlCredentials(HttpControl &settings, const UrlObject &url) : m_settings(settings)
    {
        m_login.copyFromX(settings.Login);
        m_password.setSecure(true);
        m_password.copyFromX(settings.Password);
        if (url.user.getSize())
            settings.Login.setFromSbUtf8(url.user);
        if (url.password.getSize())
            settings.Password.setFromSbUtf8(url.password);
    }
    ~UrlCredentials()
    {
        m_settings.Login.copyFromX(m_login);
        m_settings.Password.copyFromX(m_password);
        m_password.secureClear();
    }
    UrlCredentials(const UrlCredentials &) = delete;
    UrlCredentials &operator=(const UrlCredentials &) = delete;

private:
    HttpControl &m_settings;
    XString m_login;
    XString m_password;
};

} // namespace

bool ClsHttp::downloadToFile(XString &url, XString &localPath, bool append, bool resume, ProgressEvent *progress,
                             LogBase &log)
{
    substituteUrlVars(url);
    UrlObject parsed;
    HttpConnection *conn = getHttpConnectionByUrl(url.getUtf8(), parsed, log);
    if (!conn)
        return false;
    UrlCredentials credentials(settings(), parsed);
    ProgressMonitorHolder holder(progress, static_cast<uint32_t>(get_HeartbeatIntervalMs()),
                                 static_cast<uint32_t>(get_PercentScale()), 0);
    clearLastResult();
    settings().PercentDoneOnDownload = 1;
    const auto start = std::chrono::steady_clock::now();
    SocketParams sp(holder.getPm());
    int64_t bytesAdded = 0;
    bool ok = HttpRequestLoops::retryAfterLostConnectionDiscovered1(conn, pool(), parsed, settings(), *this,
                                                                   localPath.getUtf8(), append, resume, lastResult(),
                                                                   bytesAdded, sp, log);
    setConnectFailReason(sp.m_connectFailReason);
    log.logDataInt64("totalElapsedMs", std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
    if (ok) {
        holder.consumeRemaining(log);
        log.logDataInt64("ContentLength", static_cast<int64_t>(lastResult().response.contentLength));
        // Only a 2xx answer puts a body in place: a redirect that was not
        // followed or an error status wrote nothing the caller can use.
        const int32_t status = lastResult().response.statusCode;
        if (status < 200 || status > 299) {
            log.logError("The server did not answer with the file.");
            log.logDataLong("responseStatus", status);
            ok = false;
        }
    }
    return ok;
}

bool ClsHttp::downloadMethod(const char *name, int32_t bgId, XString &url, XString &localPath, bool append,
                             bool resume, ProgressEvent *progress)
{
    url.trim();
    auto work = [&] { return downloadWorker(name, url, localPath, append, resume, progress, log()); };
    return runOrStore(name, bgId, work, url, localPath);
}

bool ClsHttp::downloadWorker(const char *name, XString &url, XString &localPath, bool append, bool resume,
                             ProgressEvent *progress, LogBase &lg)
{
    enterMethodWithLog(name, lg);
    lg.logDataXString("url", url);
    lg.logDataXString("toLocalPath", localPath);
    settings().PercentDoneOnDownload = 1;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd))
        lg.logData("currentWorkingDir", cwd);
    const bool ok = downloadToFile(url, localPath, append, resume, progress, lg);
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::Download(XString &url, XString &localPath, ProgressEvent *progress)
{
    return downloadMethod("Download", HttpBgMethod::kDownload, url, localPath, false, false, progress);
}

bool ClsHttp::DownloadAppend(XString &url, XString &localPath, ProgressEvent *progress)
{
    return downloadMethod("DownloadAppend", HttpBgMethod::kDownloadAppend, url, localPath, true, false, progress);
}

bool ClsHttp::ResumeDownload(XString &url, XString &localPath, ProgressEvent *progress)
{
    return downloadMethod("ResumeDownload", HttpBgMethod::kResumeDownload, url, localPath, false, true, progress);
}
