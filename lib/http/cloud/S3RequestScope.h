// What one S3 request changes in its client, put back on every return path:
// the default header list (the signing fields and the Host field go out
// with this request only), AddHostHeader, FollowRedirects and the path
// encoding of the start line.
#pragma once

#include <cstdint>

#include "http/mime/MimeHeader.h"

class HttpControl;
class LogBase;

class S3RequestScope {
public:
    // Turns the engine's path encoding off: the object name is encoded once
    // before it enters the URL, and a second pass would escape the query's '?'.
    explicit S3RequestScope(HttpControl &settings);
    ~S3RequestScope();
    S3RequestScope(const S3RequestScope &) = delete;
    S3RequestScope &operator=(const S3RequestScope &) = delete;

    // The S3 host as the one Host field, AddHostHeader off.
    void setHost(const char *host, LogBase &log);
    void stopRedirects();

private:
    HttpControl &m_settings;
    MimeHeader m_savedHeaders;
    uint8_t m_addHostHeader;
    uint8_t m_followRedirects;
    uint8_t m_encodePath;
};
