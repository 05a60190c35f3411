// One GET-style exchange whose body goes to any output, with the proxy
// authentication method switched once on a 407.
#pragma once

class HttpConnection;
class HttpControl;
class HttpResult;
class LogBase;
class SocketParams;
class UrlObject;
class _clsTls;
class _zdOutput;

class HttpQuickRequest {
public:
    virtual ~HttpQuickRequest() = default;

    // memoryOutput: the output is a buffer (the 4 GiB memory cap applies).
    static bool quickHttpRequest(HttpConnection &conn, UrlObject &url, const char *verb, HttpControl &control,
                                 _clsTls &client, _zdOutput &out, bool memoryOutput, HttpResult &result,
                                 SocketParams &sp, LogBase &log);
    // Takes the method a 407 names as the proxy method of the connection and the client.
    static bool takeProxyAuthMethod(HttpConnection &conn, _clsTls &client, HttpResult &result, const char *tag,
                                    LogBase &log);
};
