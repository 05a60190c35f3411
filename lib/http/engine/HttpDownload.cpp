#include "http/engine/HttpDownload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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
#include "os/io/OutputFile.h"

namespace {

int64_t fileSize(const char *path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// A new file beside the target, created exclusively; its path, or empty.
FILE *createPartFile(const char *target, StringBuffer &partPath)
{
    partPath.setString(target);
    partPath.append(".part-XXXXXX");
    const int fd = ::mkstemp(const_cast<char *>(partPath.getString()));
    if (fd < 0) {
        partPath.clear();
        return nullptr;
    }
    FILE *f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(partPath.getString());
        partPath.clear();
    }
    return f;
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

bool replaceTarget(const char *part, const char *target, LogBase &log)
{
    if (std::rename(part, target) == 0)
        return true;
    // Some file systems refuse to rename over an existing name: the new file is complete by now.
    if (::unlink(target) == 0 && std::rename(part, target) == 0)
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
                                        HttpResult &result, ProgressMonitor *pm, LogBase &log)
{
    if (!HttpExchange::isGzipEncoded(result))
        return true;
    if (endsWithGzName(targetName)) {
        log.logInfo("Skipped ungzip because the file downloaded is a .gz/.tgz");
        return true;
    }
    LogContextExitor ctx(log, "ungzipDownloadedFile");
    unsigned char magic[2] = {0, 0};
    FILE *f = std::fopen(localPath, "rb");
    const bool gz = f && std::fseek(f, startOffset, SEEK_SET) == 0 && std::fread(magic, 1, 2, f) == 2 &&
                    magic[0] == 0x1F && magic[1] == 0x8B;
    if (f)
        std::fclose(f);
    return !gz || Gzip::inPlaceUnGzipFile(localPath, startOffset, log, pm, 0);
}

bool HttpDownload::httpDownloadFile(HttpConnection &conn, UrlObject &url, HttpControl &control, _clsTls &client,
                                    const char *localPath, bool append, bool resume, HttpResult &result,
                                    int64_t &bytesAdded, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "httpDownloadFile");
    log.logData("localFilePath", localPath);
    bytesAdded = 0;
    result.resetResponse();
    const int64_t initialSize = fileSize(localPath);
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

    StringBuffer partPath;
    FILE *stream = createPartFile(localPath, partPath);
    if (!stream) {
        log.logError("Failed to create the local file.");
        return false;
    }
    auto *out = new (std::nothrow) OutputFile(partPath.getString(), stream);
    if (!out) {
        std::fclose(stream);
        ::unlink(partPath.getString());
        return false;
    }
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
        if (!ungzipDownloadedFile(partPath.getString(), localPath, 0, result, sp.m_progressMonitor, log)) {
            ::unlink(partPath.getString());
            log.logError("httpDownloadFile failed.");
            return false;
        }
        if (resuming && status == 206 && rangeStartsAt(result, static_cast<uint64_t>(initialSize)))
            done = appendFileTo(partPath.getString(), localPath, log);
        else if (resuming && status != 200)
            log.logError("The server did not resume at the end of the local file; the file is left as it was.");
        else if (append && existed && !resume)
            done = appendFileTo(partPath.getString(), localPath, log);
        else
            done = replaceTarget(partPath.getString(), localPath, log);
    }
    ::unlink(partPath.getString());
    if (done) {
        const int64_t size = fileSize(localPath);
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
