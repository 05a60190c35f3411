// An endpoint over a channel of another SSH transport (SSH over SSH).
#include "core/log/LogBase.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TlsEndpoint.h"
#include "net/ssh/SshTransport.h"

bool TlsEndpoint::useSshTransport(SshTransport *transport)
{
    if (!transport)
        return false;
    Socket2 *s = Socket2::createNewSocket2(0);
    if (!s)
        return false;
    s->addRef();
    transport->addRef();
    s->setSshTunnel(transport, -1);
    setTunnelSocket(s);
    s->release();
    return true;
}

bool TlsEndpoint::openSshChannel(StringBuffer &host, int32_t port, uint32_t maxPacketSize, SshChannelInfo &info,
                                 SocketParams &sp, LogBase &log)
{
    Use use(*this);
    Socket2 *tunnel = use.tunnel();
    SshTransport *t = tunnel ? tunnel->getSshTransport() : nullptr;
    if (!t) {
        log.logError("Cannot open SSH channel -- no SSH connection exists.");
        return false;
    }
    SshReadParams rp;
    t->setReadTimeouts(rp);
    if (!tunnel->sshOpenChannel(host, port, maxPacketSize, rp, sp, log))
        return false;
    t->channels().getOpenChannelInfo(tunnel->getSshChannelNum(), info);
    return true;
}
