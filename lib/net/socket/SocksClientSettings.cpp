/*
 * Copies the SOCKS password in and out, marking each destination secure before the password bytes
 * are written to it.
 */
#include "net/socket/SocksClientSettings.h"

void _clsSocksClient::get_SocksPassword(XString &out)
{
    out.setSecure(true);
    out.copyFromX(m_socksPassword);
}

void _clsSocksClient::put_SocksPassword(XString &v)
{
    v.setSecure(true);
    m_socksPassword.setSecure(true);
    m_socksPassword.copyFromX(v);
}

void _clsSocksClient::getSocksPasswordAnsi(StringBuffer &out)
{
    out.setSecure(true);
    out.setString(m_socksPassword.getAnsi());
}
