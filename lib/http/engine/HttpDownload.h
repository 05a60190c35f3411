// A download into a local file. The body goes into a new file beside the
// target first; the target is replaced, appended to or resumed only after an
// exchange that succeeded with a status below 300, so a failed or refused
// download leaves the target as it was. The local path is the library's
// Windows-form text; it is translated where the system is called.
#pragma once

#include <cstdint>

class HttpConnection;
class HttpControl;
class HttpResult;
class LogBase;
class ProgressMonitor;
class SocketParams;
class UrlObject;
class _clsTls;

class HttpDownload {
public:
    virtual ~HttpDownload() = default;

    static bool httpDownloadFile(HttpConnection &conn, UrlObject &url, HttpControl &control, _clsTls &client,
                                 const char *localPath, bool append, bool resume, HttpResult &result,
                                 int64_t &bytesAdded, SocketParams &sp, LogBase &log);
    // maxOutput (0: none) bounds the un-gzipped size, as MaxResponseSize bounds a body in memory.
    static bool ungzipDownloadedFile(const char *localPath, const char *targetName, int64_t startOffset,
                                     uint64_t maxOutput, HttpResult &result, ProgressMonitor *pm, LogBase &log);
};
