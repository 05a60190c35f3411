// The public description of one HTTP request for ZdHttp::SynchronousRequest:
// a narrow wrapper over one ClsHttpRequest.
#pragma once

#include "api/ZdMultiByteBase.h"

class ZdHttpRequest : public ZdMultiByteBase {
public:
    // Holds a new empty request.
    ZdHttpRequest();
    ~ZdHttpRequest() override = default;

    void put_Verb(const char *verb);
    void put_Path(const char *path);
    void put_ContentType(const char *type);
    // The last-call flag reads true afterwards, even for a field the request ignores.
    void AddHeader(const char *name, const char *value);
    // One file part of a multipart body; contentType is the part's type.
    bool AddFileForUpload2(const char *name, const char *path, const char *contentType);
};
