#include "http/engine/HttpDownload.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/stat.h>

#include "compress/Gzip.h"
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/StringBuffer.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpExchange.h"
#include "http/engine/HttpQuickRequest.h"
#include "http/engine/HttpResult.h"
#include "net/socket/SocketParams.h"
#include "os/fs/OsPath.h"
#include "os/fs/PartFile.h"
#include "os/io/OutputFile.h"

namespace {

int64_t fileSize(const std::string &osPath)
{
    struct stat st {};
    return ::stat(osPath.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The part file beside the target as the request's output; partName gets its
// name in the library's form.
OutputFile *openPartOutput(PartFile &part, const char *localPath, const std::string &osTarget,
                           StringBuffer &partName, LogBase &log)
{
    FILE *stream = part.create(osTarget, ".part-") ? ::fdopen(part.fd(), "wb") : nullptr;
    if (!stream) {
        log.logError("Failed to create the local file.");
        return nullptr;
    }
    part.releaseFd();
    partName.setString(localPath);
    partName.append(part.addedName().c_str());
    auto *out = new (std::nothrow) OutputFile(partName.getString(), stream);
    if (!out)
        std::fclose(stream);
    return out;
}

bool appendFileTo(const char *from, const char *to, LogBase &log)
{
    FILE *in = std::fopen(from, "rb");
    FILE *out = in ? std::fopen(to, "ab") : nullptr;
    bool ok = in && out;
    char buf[65536];
    while (ok) {
        const size_t n = std::fread(buf, 1, sizeof buf, in);
        if (n == 0)
            break;
        ok = std::fwrite(buf, 1, n, out) == n;
    }
    ok = ok && !std::ferror(in);
    if (out && std::fclose(out) != 0)
        ok = false;
    if (in)
        std::fclose(in);
    if (!ok)
        log.logError("Failed to append the downloaded bytes to the local file.");
    return ok;
}

bool replaceTarget(PartFile &part, LogBase &log)
{
    // File systems without modes (FAT) refuse, which is harmless for a download.
    (void)part.giveUsualMode();
    // Some file systems refuse to rename over an existing name: the new file is complete by now.
    if (part.moveIntoPlace(PartFile::WhenRefused::DeleteTargetAndRetry))
        return true;
    log.logError("Failed to move the downloaded file into place.");
    return false;
}

// A 206 whose Content-Range starts where the partial file ends.
bool rangeStartsAt(HttpResult &result, uint64_t resumePoint)
{
    StringBuffer range;
    result.response.getHeaderField("content-range", range);
    range.trimWhitespace();
    if (!range.beginsWithIgnoreCase("bytes "))
        return false;
    const char *p = range.getString() + 6;
    while (*p == ' ')
        ++p;
    char *end = nullptr;
    const unsigned long long start = std::strtoull(p, &end, 10);
    return end != p && *end == '-' && start == resumePoint;
}

bool endsWithGzName(const char *path)
{
    StringBuffer lower(path);
    lower.toLowerCase();
    return lower.endsWith(".gz") || lower.endsWith(".tgz");
}

} // namespace

bool HttpDownload::ungzipDownloadedFile(const char *localPath, const char *targetName, int64_t startOffset,
                                        uint64_t maxOutput, HttpResult &result, ProgressMonitor *pm, LogBase &log)
{
    if (!HttpExchange::isGzipEncoded(result))
        return true;
    if (endsWithGzName(targetName)) {
        log.logInfo("Skipped ungzip because the file downloaded is a .gz/.tgz");
        return true;
    }
    LogContextExitor ctx(log, "ungzipDownloadedFile");
    return !Gzip::fileHasGzipMagicAt(localPath, startOffset) ||
           Gzip::inPlaceUnGzipFile(localPath, startOffset, log, pm, maxOutput);
}

bool HttpDownload::httpDownloadFile(HttpConnection &conn, UrlObject &url, HttpControl &control, _clsTls &client,
                                    const char *localPath, bool append, bool resume, HttpResult &result,
                                    int64_t &bytesAdded, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "httpDownloadFile");
    log.logData("localFilePath", localPath);
    bytesAdded = 0;
    result.resetResponse();
    std::string osTarget;
    if (!localPath || !toOsPathOrFail(localPath, osTarget)) {
        log.logError("The local file path has no form on this system.");
        return false;
    }
    const int64_t initialSize = fileSize(osTarget);
    const bool existed = initialSize >= 0;
    log.logDataLong("localFileAlreadyExists", existed ? 1 : 0);
    if (existed && (append || resume))
        log.logDataInt64("initialLocalFileSize", initialSize);
    const bool resuming = resume && existed;
    if (resuming) {
        control.ResumePoint = static_cast<uint64_t>(initialSize);
        log.logDataInt64("resumePoint", initialSize);
        if (sp.m_progressMonitor)
            sp.m_progressMonitor->setResumePoint(initialSize);
    }

    PartFile part;
    StringBuffer partName;
    OutputFile *out = openPartOutput(part, localPath, osTarget, partName, log);
    if (!out)
        return false;
    const uint8_t fetch = control.cacheControl.FetchFromCache;
    const uint8_t update = control.cacheControl.UpdateCache;
    control.cacheControl.FetchFromCache = 0;
    control.cacheControl.UpdateCache = 0;
    const bool ok = HttpQuickRequest::quickHttpRequest(conn, url, "GET", control, client, *out, false, result, sp, log);
    control.cacheControl.FetchFromCache = fetch;
    control.cacheControl.UpdateCache = update;
    if (resuming)
        control.ResumePoint = 0;
    const int64_t written = static_cast<int64_t>(out->m_byteCount);
    out->closeFile();
    delete out;

    const int32_t status = result.response.statusCode;
    bool done = false;
    if (ok && status > 0 && status < 300) {
        log.logDataInt64("numOutputBytesWritten", written);
        if (!ungzipDownloadedFile(partName.getString(), localPath, 0, control.MaxResponseSize, result,
                                  sp.m_progressMonitor, log)) {
            log.logError("httpDownloadFile failed.");
            return false;
        }
        if (resuming && status == 206 && rangeStartsAt(result, static_cast<uint64_t>(initialSize)))
            done = appendFileTo(part.path().c_str(), osTarget.c_str(), log);
        else if (resuming && status != 200)
            log.logError("The server did not resume at the end of the local file; the file is left as it was.");
        else if (append && existed && !resume)
            done = appendFileTo(part.path().c_str(), osTarget.c_str(), log);
        else
            done = replaceTarget(part, log);
    }
    part.discard();
    if (done) {
        const int64_t size = fileSize(osTarget);
        log.logDataInt64("outputLocalFileSize", size);
        bytesAdded = (append || resume) && existed ? size - initialSize : size;
        if (existed && (append || resume))
            log.logDataInt64("outputLocalFileSizeIncrease", bytesAdded);
    }
    const bool success = ok && (done || status >= 300);
    if (!success)
        log.logError("httpDownloadFile failed.");
    return success;
}
