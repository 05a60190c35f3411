#include "net/socket/HttpProxyClientSettings.h"

#include <new>

#include "core/log/LogBase.h"
#include "net/socket/EnvironmentProxy.h"
#include "net/socket/PortNumber.h"
#include "os/ZdRegistry.h"

_clsHttpProxyClient *_clsHttpProxyClient::createNew() { return new (std::nothrow) _clsHttpProxyClient(); }

void _clsHttpProxyClient::get_HttpProxyPassword(XString &out)
{
    out.setSecure(true);
    out.copyFromX(m_password);
}

void _clsHttpProxyClient::put_HttpProxyPassword(const XString &v)
{
    m_password.setSecure(true);
    m_password.copyFromX(v);
}

void _clsHttpProxyClient::put_HttpProxyHostname(XString &v)
{
    StringBuffer sb(v.getUtf8());
    sb.toLowerCase();
    sb.replaceAll("http://", "");
    sb.replaceAll("https://", "");
    sb.removeChar('/');
    m_hostname.setFromUtf8(sb.getString());
}

bool _clsHttpProxyClient::hasHttpProxy() { return !m_hostname.isEmpty() && m_port != 0; }

bool _clsHttpProxyClient::proxyAuthNeedsTunnel()
{
    StringBuffer m(m_authMethod.getUtf8());
    return m.equalsIgnoreCase("ntlm") || m.equalsIgnoreCase("digest") || m.equalsIgnoreCase("negotiate");
}

void _clsHttpProxyClient::copyHttpProxySettings(_clsHttpProxyClient &other)
{
    m_authMethod.copyFromX(other.m_authMethod);
    m_username.copyFromX(other.m_username);
    m_password.setSecure(true);
    m_password.copyFromX(other.m_password);
    m_ntlmDomain.copyFromX(other.m_ntlmDomain);
    m_hostname.copyFromX(other.m_hostname);
    m_port = other.m_port;
    m_useSystemProxy = other.m_useSystemProxy;
}

void _clsHttpProxyClient::clearHttpProxySettings()
{
    m_authMethod.clear();
    m_username.clear();
    m_password.secureClear();
    m_ntlmDomain.clear();
    m_hostname.clear();
    m_port = 80;
}

void _clsHttpProxyClient::httpProxyInfo(LogBase &log)
{
    LogContextExitor ctx(log, "httpProxyInfo");
    log.logDataXString("HttpProxyAuthMethod", m_authMethod);
    log.logDataXString("HttpProxyUsername", m_username);
    log.logDataXString("HttpProxyNtlmDomain", m_ntlmDomain);
    log.logDataXString("HttpProxyHostname", m_hostname);
    log.logDataLong("HttpProxyPort", m_port);
}

void _clsHttpProxyClient::setHttpProxyFromText(const char *text)
{
    StringBuffer sb(text ? text : "");
    const int32_t colon = sb.indexOf(":");
    m_port = 80;
    if (colon >= 0) {
        // Blanks may stand before the port; past 65535 it stays out of range for the connect to refuse.
        StringBuffer portText(sb.getString() + colon + 1);
        portText.trimWhitespace();
        const int32_t p = parsePortDigits(portText.getString());
        if (p > 0)
            m_port = p;
        sb.shortenTo(static_cast<uint32_t>(colon));
    }
    m_hostname.setFromUtf8(sb.getString());
}

bool _clsHttpProxyClient::environmentCredentials(bool tls, const char *targetHost, XString &user, XString &password,
                                                 LogBase &log)
{
    if (!m_hostname.isEmpty() || !m_useSystemProxy)
        return false;
    StringBuffer host, fromEnv;
    int32_t port = 0;
    getHttpProxyHostAndPort(tls, targetHost, host, port, log);
    if (host.isEmpty() || !EnvironmentProxy::hostPortFor(tls, fromEnv))
        return false;
    _clsHttpProxyClient env;
    env.setHttpProxyFromText(fromEnv.getString());
    return host.equalsIgnoreCase(env.m_hostname.getUtf8()) && port == env.m_port &&
           EnvironmentProxy::userInfoFor(tls, user, password);
}

void _clsHttpProxyClient::getHttpProxyHostAndPort(bool tls, const char *targetHost, StringBuffer &host,
                                                  int32_t &port, LogBase &log)
{
    host.clear();
    if (m_hostname.isEmpty() && m_useSystemProxy) {
        const char *scheme = tls ? "https" : "http";
        StringBuffer proxy;
        bool enabled = false;
        {
            LogContextExitor ctx(log, "GetIEProxySetting");
            ZD_Registry::getSystemProxy(scheme, proxy, enabled, log);
        }
        if (!proxy.isEmpty() && log.m_verboseLogging) {
            log.logDataSb("IE_Proxy", proxy);
            log.logDataLong("IE_ProxyEnabled", enabled ? 1 : 0);
        }
        StringBuffer fromEnv;
        if (enabled && !proxy.isEmpty() && EnvironmentProxy::hostPortFor(tls, fromEnv) && fromEnv.equalsSb(proxy)) {
            // Chosen per target (no_proxy, loopback), so never kept in the settings.
            if (EnvironmentProxy::bypasses(targetHost)) {
                port = m_port;
                return;
            }
            _clsHttpProxyClient env;
            env.setHttpProxyFromText(proxy.getString());
            host.setString(env.m_hostname.getUtf8());
            port = env.m_port;
            return;
        }
        if (enabled && !proxy.isEmpty())
            setHttpProxyFromText(proxy.getString());
    }
    host.setString(m_hostname.getUtf8());
    port = m_port;
}
