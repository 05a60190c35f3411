// The system proxy that the registry stand-in takes from http_proxy /
// https_proxy when its store holds none. Such a proxy is chosen per target,
// as every Linux program that reads those variables does: no_proxy names go
// direct, and loopback traffic never goes through it.
#pragma once

#include "core/strings/StringBuffer.h"

class XString;

class EnvironmentProxy {
public:
    // The variable's host[:port] for the scheme, as the registry stand-in renders it.
    static bool hostPortFor(bool tls, StringBuffer &hostPort);
    // The user name and password in the variable's URL, percent-decoded, for
    // that proxy's Basic authentication; false when it carries none. They
    // are never logged.
    static bool userInfoFor(bool tls, XString &user, XString &password);
    // Loopback targets and targets that no_proxy names.
    static bool bypasses(const char *targetHost);
    // 127.0.0.0/8, ::1 (bracketed or not) and "localhost".
    static bool isLoopbackHost(const char *host);
    // no_proxy semantics: "*", exact names, domain suffixes with or without a leading dot.
    static bool isExcluded(const char *host, const char *noProxyList);
};
