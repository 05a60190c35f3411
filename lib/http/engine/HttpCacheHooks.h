// Where an exchange meets the client's cookie jar.
#pragma once

class HttpConnection;
class HttpControl;
class HttpResult;
class LogBase;
class ProgressMonitor;

class HttpCacheHooks {
public:
    virtual ~HttpCacheHooks() = default;

    // True when the response's cookies were handed to the jar.
    static bool checkSaveCookies(HttpConnection &conn, HttpResult &result, HttpControl &control, LogBase &log,
                                 ProgressMonitor *pm);
};
