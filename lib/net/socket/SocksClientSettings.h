// SOCKS proxy settings of the network API classes; only stored, read by the
// socket layer when it opens a connection.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class _clsSocksClient {
public:
    _clsSocksClient() = default;
    virtual ~_clsSocksClient() = default;
    _clsSocksClient(const _clsSocksClient &) = delete;
    _clsSocksClient &operator=(const _clsSocksClient &) = delete;

    void get_SocksHostname(XString &out) { out.copyFromX(m_socksHostname); }
    void put_SocksHostname(const XString &v) { m_socksHostname.copyFromX(v); }
    void get_SocksUsername(XString &out) { out.copyFromX(m_socksUsername); }
    void put_SocksUsername(const XString &v) { m_socksUsername.copyFromX(v); }
    // Both mark the caller's text secure: wiped when freed.
    void get_SocksPassword(XString &out);
    void put_SocksPassword(XString &v);
    int32_t get_SocksPort() const { return m_socksPort; }
    void put_SocksPort(int32_t port) { m_socksPort = port; }
    int32_t get_SocksVersion() const { return m_socksVersion; }
    // Any value other than 4 or 5 means no SOCKS proxy.
    void put_SocksVersion(int32_t version) { m_socksVersion = (version == 4 || version == 5) ? version : 0; }

    // The bytes the SOCKS client sends: the values in the ANSI code page.
    void getSocksHostnameAnsi(StringBuffer &out) { out.setString(m_socksHostname.getAnsi()); }
    void getSocksUsernameAnsi(StringBuffer &out) { out.setString(m_socksUsername.getAnsi()); }
    void getSocksPasswordAnsi(StringBuffer &out);

private:
    int32_t m_socksPort = 1080;
    int32_t m_socksVersion = 0;
    XString m_socksUsername;
    XString m_socksPassword;
    XString m_socksHostname;
};
