/*
 * Stores buffer sizes, with 0 flagged as the default, and reduces the local address to bare text.
 */
#include "net/socket/TcpSettings.h"

void _clsTcp::put_SoRcvBuf(int32_t bytes)
{
    m_recvBufSize = bytes;
    m_recvBufDefault = bytes == 0;
}

void _clsTcp::put_SoSndBuf(int32_t bytes)
{
    m_sendBufSize = bytes;
    m_sendBufDefault = bytes == 0;
}

void _clsTcp::put_ClientIpAddress(XString &v)
{
    m_clientIpAddress.clear();
    m_clientIpAddress.append(v.getUtf8());
    m_clientIpAddress.trimWhitespace();
    m_clientIpAddress.replaceFirst("http://", "");
    m_clientIpAddress.replaceFirst("https://", "");
    m_clientIpAddress.removeChar('/');
}
