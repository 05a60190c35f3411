// Whether a certificate names the host a client connected to (RFC 6125):
// subjectAltName dNSName entries, case-insensitively, with a wildcard only as
// the whole left-most label; iPAddress entries for an IP literal; the subject
// CN only when the certificate carries no dNSName.
#pragma once

class LogBase;
class ZandrelX509;

class TlsHostName {
public:
    virtual ~TlsHostName() = default;

    static bool certMatchesHost(ZandrelX509 &cert, const char *host, LogBase &log);
    // One dNSName (or CN) pattern against a host name (not an IP literal).
    static bool dnsNameMatches(const char *pattern, const char *host);
};
