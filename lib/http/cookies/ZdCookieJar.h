// The cookies of one base domain as loaded for a request; builds the value of
// the Cookie request field. The jar owns its cookies.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class LogBase;
class _zdCookie;

class _zdCookieJar : public ZandrelObject {
public:
    _zdCookieJar();
    ~_zdCookieJar() override;

    void appendCookie(_zdCookie *cookie);
    int32_t getNumCookies() const { return m_cookies.getSize(); }
    _zdCookie *getCookie(int32_t index) const;
    void removeAllCookies();
    _zdCookie *findCookie(const _zdCookie &cookie) const;
    void addOrReplaceCookie(const _zdCookie &cookie);
    void mergeCookies(const ExtPtrArray &cookies);
    void logCookieJar(LogBase &log) const;
    // name=value pairs of the matching cookies, those with the longer path first.
    void getCookieHeaderValue(const StringBuffer &host, bool secureConnection, const char *path, StringBuffer &out,
                              LogBase &log) const;

private:
    ExtPtrArray m_cookies;
};
