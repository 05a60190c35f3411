// A parsed URL as the request drivers use it.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class LogBase;

class UrlObject {
public:
    UrlObject() = default;
    virtual ~UrlObject();
    UrlObject(const UrlObject &) = delete;
    UrlObject &operator=(const UrlObject &) = delete;

    void reset();
    // True when the URL has a host.
    bool urlObject_loadUrl(const char *text, LogBase &log);
    // path, then "?" and the query when there is one.
    void getPathWithQuery(StringBuffer &out) const;

    StringBuffer host;
    int32_t port = 80;
    uint8_t tls = 0;
    uint8_t ipv6 = 0;
    StringBuffer user;
    StringBuffer password;
    StringBuffer path;
    StringBuffer query;
    StringBuffer fragment;
    StringBuffer url;
    uint8_t spacesToPercent20 = 1;
    uint8_t stripUserInfo = 1;
};
