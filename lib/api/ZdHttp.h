// The public HTTP client: a narrow wrapper over one ClsHttp, whose
// connections, cookies and settings end with it. Response-returning methods
// hand back a new ZdHttpResponse that the caller deletes, or null.
#pragma once

#include "api/ZdClassWithCallbacks.h"
#include "api/ZdHttpRequest.h"
#include "api/ZdHttpResponse.h"

class ZdHttp : public ZdClassWithCallbacks {
public:
    // Holds a new client.
    ZdHttp();
    ~ZdHttp() override = default;

    // An empty value removes the field from the requests.
    void put_AcceptCharset(const char *value);
    void put_AcceptLanguage(const char *value);
    void put_UserAgent(const char *value);
    // false sends an empty Accept-Encoding instead of "gzip".
    void put_AllowGzip(bool allow);
    // A larger response body fails the call; 0 sets no limit. Taken as unsigned.
    void put_MaxResponseSize(int value);

    // POST of json as "application/jsonrequest".
    ZdHttpResponse *PostJson(const char *url, const char *json);
    // True only when the answer's body was stored in the file at localPath.
    bool Download(const char *url, const char *localPath);
    ZdHttpResponse *SynchronousRequest(const char *domain, int port, bool tls, ZdHttpRequest &request);
};
