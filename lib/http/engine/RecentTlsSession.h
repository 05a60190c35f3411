// A TLS session saved from a connection the pool closed, kept for the next
// connection to the same host; it owns the session until one takes it.
#pragma once

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "net/tls/TlsSessionInfo.h"

class RecentTlsSession : public ZandrelObject {
public:
    RecentTlsSession() = default;
    ~RecentTlsSession() override { delete tlsSession; }
    RecentTlsSession(const RecentTlsSession &) = delete;
    RecentTlsSession &operator=(const RecentTlsSession &) = delete;

    StringBuffer host;
    TlsSessionInfo *tlsSession = nullptr;
};
