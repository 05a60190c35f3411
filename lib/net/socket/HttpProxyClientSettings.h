// HTTP proxy settings of the network API classes and of the HTTP engine's
// connection, with the choice of the proxy for one connection (the configured
// one, else the user's system proxy).
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class LogBase;

class _clsHttpProxyClient {
public:
    _clsHttpProxyClient() = default;
    virtual ~_clsHttpProxyClient() = default;
    _clsHttpProxyClient(const _clsHttpProxyClient &) = delete;
    _clsHttpProxyClient &operator=(const _clsHttpProxyClient &) = delete;

    static _clsHttpProxyClient *createNew();

    void get_HttpProxyAuthMethod(XString &out) { out.copyFromX(m_authMethod); }
    void put_HttpProxyAuthMethod(const XString &v) { m_authMethod.copyFromX(v); }
    void get_HttpProxyUsername(XString &out) { out.copyFromX(m_username); }
    void put_HttpProxyUsername(const XString &v) { m_username.copyFromX(v); }
    void get_HttpProxyPassword(XString &out);
    void put_HttpProxyPassword(const XString &v);
    void get_HttpProxyNtlmDomain(XString &out) { out.copyFromX(m_ntlmDomain); }
    void put_HttpProxyNtlmDomain(const XString &v) { m_ntlmDomain.copyFromX(v); }
    void get_HttpProxyHostname(XString &out) { out.copyFromX(m_hostname); }
    // Lower-cased, without "http://", "https://" and '/'.
    void put_HttpProxyHostname(XString &v);
    int32_t get_HttpProxyPort() const { return m_port; }
    void put_HttpProxyPort(int32_t port) { m_port = port; }
    bool get_UseIeProxy() const { return m_useSystemProxy; }
    void put_UseIeProxy(bool use) { m_useSystemProxy = use; }

    bool hasHttpProxy();
    // "ntlm", "digest" and "negotiate" need a CONNECT tunnel even for plain HTTP.
    bool proxyAuthNeedsTunnel();
    void copyHttpProxySettings(_clsHttpProxyClient &other);
    void clearHttpProxySettings();
    // Never logs the password.
    void httpProxyInfo(LogBase &log);

    // The proxy for a connection to targetHost (may be null): the configured
    // one, else the system proxy of the registry (kept from then on). A system
    // proxy that stands for http_proxy/https_proxy is chosen per target and not
    // kept. An empty host means a direct connection.
    void getHttpProxyHostAndPort(bool tls, const char *targetHost, StringBuffer &host, int32_t &port, LogBase &log);
    // The user information of http_proxy (https_proxy) when the proxy chosen
    // for the target is that variable's; configured proxies carry their own.
    bool environmentCredentials(bool tls, const char *targetHost, XString &user, XString &password, LogBase &log);
    void getHttpProxyHostAndPort(bool tls, StringBuffer &host, int32_t &port, LogBase &log)
    {
        getHttpProxyHostAndPort(tls, nullptr, host, port, log);
    }
    // "host" or "host:port" (port 80 when absent or not above 0).
    void setHttpProxyFromText(const char *text);

    // Direct access for the proxy clients of the socket layer.
    XString &authMethod() { return m_authMethod; }
    XString &username() { return m_username; }
    XString &password() { return m_password; }
    XString &ntlmDomain() { return m_ntlmDomain; }
    XString &hostname() { return m_hostname; }

private:
    XString m_authMethod;
    XString m_username;
    XString m_password;
    XString m_ntlmDomain;
    XString m_hostname;
    int32_t m_port = 80;
    bool m_useSystemProxy = false;
};
