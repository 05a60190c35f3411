// A quick request's body as UTF-8 text, by its Content-Type, meta tags,
// XML declaration or byte-order mark.
#pragma once

class DataBuffer;
class HttpConnPool;
class HttpConnection;
class HttpControl;
class HttpResult;
class LogBase;
class SocketParams;
class UrlObject;
class _clsTls;

namespace zandrel { class StringBuffer; }

class HttpTextBody {
public:
    virtual ~HttpTextBody() = default;

    static bool convertResponseBodyToUtf8(DataBuffer &body, HttpResult &result, zandrel::StringBuffer &out,
                                          LogBase &log);
    static bool quickRequestText(HttpConnection *conn, HttpConnPool &pool, UrlObject &url, const char *verb,
                                 HttpControl &control, _clsTls &client, zandrel::StringBuffer &out,
                                 HttpResult &result, SocketParams &sp, LogBase &log);
};
