// The TLS channel over a channel of an SSH tunnel: the records travel through
// the tunnel Socket2 that the endpoint holds, the checks are the direct ones.
#include "core/log/LogBase.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/tls/SChannelZandrel.h"

bool SChannelZandrel::connectOverSshTunnel(StringBuffer &host, _clsTls &settings, Socket2 &tunnel, uint32_t maxWaitMs,
                                           SocketParams &sp, LogBase &log)
{
    if (!hasValidObjectTag())
        return false;
    sp.clearResultFlags();
    releaseServerCert();
    terminateAndReset(log);
    m_endpoint.setTunnelSocket(&tunnel);
    if (!hasValidObjectTag())
        return false;
    if (!handshakeAndCheck(host, settings, maxWaitMs, sp, log, "(2)"))
        return false;
    log.logInfo("Secure Channel through SSH Established.");
    return true;
}
