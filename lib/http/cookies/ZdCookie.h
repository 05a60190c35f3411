// One HTTP cookie as the client keeps it, read from Set-Cookie and
// Set-Cookie2 fields by the rules of RFC 6265 section 5.2: the first pair is
// the name and value, unknown attributes are ignored, Max-Age wins over
// Expires. A cookie set without a Domain attribute is host-only: its domain
// is stored without a leading "." and matches that host alone.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class ExtPtrArray;
class LogBase;
class MimeField;
class MimeHeader;
class ProgressMonitor;

class _zdCookie : public ZandrelObject {
public:
    _zdCookie() = default;
    ~_zdCookie() override;
    static _zdCookie *createNew();

    static void normalizeDomain(StringBuffer &domain);
    // Whether the host lies in the domain (RFC 6265 section 5.1.3), both normalised.
    static bool domainMatches(const StringBuffer &host, const StringBuffer &domain);
    void setDomain(const char *text);
    const char *getDomain() const { return domain.getString(); }
    void setNameValue(const char *name, const char *value);
    void clear();

    bool loadCookieFromMimeField(const MimeField &field, int32_t version, LogBase &log);
    // The most cookies taken from one answer; the fields after them are ignored.
    static constexpr int32_t kMaxPerAnswer = 50;
    // One new cookie per Set-Cookie/Set-Cookie2 field of the header, appended to
    // out; defaultDomain is the request's host.
    static void getCookies(const MimeHeader &header, const char *defaultDomain, ExtPtrArray &out, LogBase &log);
    // The directory of the request path that a cookie without a Path attribute
    // belongs to (RFC 6265 section 5.1.4); the query is no part of it.
    static void defaultPath(const char *requestPath, StringBuffer &out);
    // Gives a cookie set without a usable Path attribute the default path.
    void takeDefaultPath(const char *requestPath);
    // Domain match and path match: the cookie's path is the request path or a
    // prefix of it that ends at a "/".
    bool matches(const StringBuffer &host, const char *path, LogBase &log) const;
    bool isExpired(LogBase &log) const;
    // Logs the cookie with its value's length only.
    void logCookie(LogBase &log) const;
    bool reportSavingCookie(const char *cookieDir, ProgressMonitor *monitor, LogBase &log) const;

    StringBuffer domain;
    StringBuffer name;
    StringBuffer value;
    int32_t version = 0;
    StringBuffer path;
    StringBuffer expire;
    StringBuffer priority;
    bool discard = false;
    int32_t maxAge = 0;
    bool secure = false;
    bool httpOnly = false;

private:
    void applyAttribute(const StringBuffer &attrName, StringBuffer &attrValue, bool &sawMaxAge);
    void expireFromMaxAge();
    // Whether a cookie whose Domain attribute was given may be kept for the
    // host that set it; a public suffix that is the host becomes host-only.
    static bool takeDomainAttribute(_zdCookie &c, const StringBuffer &host, LogBase &log);
};
