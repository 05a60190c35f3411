// Taking URLs apart and putting them together: the parts of a URL, the
// cookie base domain of a host, relative references, path normalisation and
// the URL that OAuth 1.0a signs. The authority of a URL ends at its first
// "/", "?" or "#" (RFC 3986 section 3.2).
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class LogBase;

class ZandrelUrl {
public:
    virtual ~ZandrelUrl() = default;

    // Splits a URL; false only for a null URL. The log may be null.
    static bool crackUrl(const char *url, StringBuffer &host, int32_t &port, StringBuffer &user,
                         StringBuffer &password, StringBuffer &path, StringBuffer &query, StringBuffer &fragment,
                         bool &ipv6, LogBase *log);
    static void getBaseDomain(const char *host, StringBuffer &out);
    static bool getUrlHost(const char *url, StringBuffer &out);
    static bool getUrlPath(const char *url, StringBuffer &out);
    static bool getUrlBaseDomain(const char *url, StringBuffer &out);
    static void addWwwIfBareDomain(StringBuffer &text);
    // False when the URL is neither http nor https.
    static bool getBaseStringUri(const char *url, StringBuffer &out);
    static void resolveRelativeUrl(const char *base, const char *relative, StringBuffer &out, LogBase &log);
    static void mergePaths(const char *basePath, const char *relative, StringBuffer &out);
    // Removes the "." and ".." segments of the path of a URL, in place.
    static void normalizePath(StringBuffer &text);
    static bool hasKnownTld(const char *host);
    static bool isKnownTld(const char *label);
    // A name under which others register theirs, by the Public Suffix List
    // file (PublicSuffixList::shared); where none is read, a known top-level
    // name or one the base-domain rules never give as a base domain (co.uk).
    // One trailing dot is no part of the name.
    static bool isPublicSuffix(const char *domain, LogBase &log);
    static bool hasNoLetters(const char *text);
    // A form of the URL for telling two URLs of one page apart: scheme, host,
    // port unless the scheme's own, path and query, no fragment or user
    // information; an index or default page counts as its folder, and a host
    // becomes the official name the resolver gives when it ends with it
    // (www.example.com -> example.com). False for a null URL.
    static bool canonicalizeUrl(const char *url, StringBuffer &out);
    // "http://" or "https://", the host (in brackets when IPv6) and ":" with the
    // port unless it is the scheme's own.
    static void appendOrigin(bool tls, const StringBuffer &host, bool ipv6, int32_t port, StringBuffer &out);
    // ASCII letters and the bytes 0xC0..0xDF lowered by 0x20, in place.
    static void lowerCaseHost(StringBuffer &host);
};
