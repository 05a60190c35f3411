// The Authorization value that answers a 401: Digest, the library's own NTLM,
// SSPI (NTLM, Negotiate, Kerberos) or Basic.
#pragma once

#include "core/strings/StringBuffer.h"

class HttpControl;
class HttpResult;
class LogBase;
class ProgressMonitor;
class ZandrelSSPI;

class HttpAuthorization {
public:
    virtual ~HttpAuthorization() = default;

    // host names the Kerberos service.
    static bool computeAuthorization(const char *path, const char *verb, const char *host, HttpResult &result,
                                     HttpControl &control, bool handshakeStarted, ZandrelSSPI *sspi, bool &sspiDone,
                                     StringBuffer &value, ProgressMonitor *pm, LogBase &log);
    // A stored Digest value made over for the next request on its connection:
    // its own method and uri and the next nonce count. Any other value (NTLM
    // belongs to its connection, Basic is the same for every request) stays.
    static void nextRequestValue(StringBuffer &stored, const char *verb, const char *uri, HttpControl &control,
                                 LogBase &log);
    // The first WWW-Authenticate value of the scheme (its word at the start, any case).
    static bool challengeOf(HttpResult &result, const char *scheme, StringBuffer &out);
};
