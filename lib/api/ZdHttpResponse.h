// The public HTTP response: a narrow wrapper over one ClsHttpResponse, handed
// back by the client's response-returning methods; the caller deletes it.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsHttpResponse;

class ZdHttpResponse : public ZdMultiByteBase {
public:
    // Holds a new empty response.
    ZdHttpResponse();
    // The base only; an implementation comes through attachImpl.
    explicit ZdHttpResponse(int);
    ~ZdHttpResponse() override = default;

    static ZdHttpResponse *createNew();
    // Adopts the response's reference; null or the held one changes nothing.
    void attachImpl(ClsHttpResponse *impl);

    // The body as text in the wrapper's mode.
    void get_BodyStr(ZdString &out);
    const char *bodyStr();
    // 0 without an implementation.
    int get_StatusCode();
    int statusCode() { return get_StatusCode(); }
};
