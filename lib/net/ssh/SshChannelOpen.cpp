// Opening channels.
#include <memory>

#include "core/log/LogBase.h"
#include "net/socket/PortNumber.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

namespace {

// Opens SSH channels: a caller fills in an SshChannel, and sshTransportOpenChannel numbers it,
// packs and sends the CHANNEL_OPEN and reads messages until the server confirms or refuses. The
// channel enters m_channels only after a usable confirmation; until then the opening method owns
// it and the read parameters point to it. openDirectTcpChannel prepares a channel for a tunnel and
// hands it to the same path. Success yields the client's channel number, while a refusal yields
// the server's reason code and text.
const char *openFailureMeaning(uint32_t code)
{
    switch (code) {
    case 1: return "Server says it is administratively prohibited.";
    case 2: return "Server says the connect failed (no further details provided by the server).";
    case 3: return "Server says it is an unknown channel type.";
    case 4: return "Server says it has a resource shortage.";
    default: return nullptr;
    }
}

// The trace text of CHANNEL_OPEN: the type, channel=N and the type's own pairs.
void describeChannelOpen(const SshChannel &channel, StringBuffer &out)
{
    out.appendSb(channel.channelType);
    out.appendChar(' ');
    out.appendNameIntValue("channel", channel.clientChannelNum);
    // Other types get no pairs of their own, so channel 5 of type session is described by its type
    // and channel=5 alone.
    if (channel.channelType.equals("x11")) {
        out.appendNameQuotedValue("x11_address", channel.x11OriginatorAddress.getString());
        out.appendNameIntValue("x11_port", static_cast<int32_t>(channel.x11OriginatorPort));
    } else if (channel.channelType.equals("direct-tcpip")) {
        out.appendNameQuotedValue("tcp_host", channel.directTcpHost.getString());
        out.appendNameIntValue("tcp_port", static_cast<int32_t>(channel.directTcpPort));
    }
}

} // namespace

// Picks the client's number, which must be set before the message is built because CHANNEL_OPEN
// carries it. The caller sshTransportOpenChannel already holds this lock, so the same thread
// enters it twice.
void SshTransport::numberNewChannel(SshChannel &channel)
{
    CritSecExitor lock(this);
    if (channel.channelKind == 1 && stringPropContains("serverversion", "Globalscape")) {
        // The checkout only tests whether number 0 is taken, so the channel is given back at once
        // and the pointer is then just compared with null. Taking 0 here leaves the shared counter
        // as it was.
        SshChannel *zero = m_channels.checkoutChannel(0);
        m_channels.returnSshChannel(zero);
        if (!zero) {
            channel.clientChannelNum = 0;
            return;
        }
    }
    channel.clientChannelNum = SshChannel::nextClientChannelNum++;
}

// The server parses the fields by position, so their order must not change: the type, the client's
// channel number, window and packet size, then the fields of the type. The originator arguments
// are packed for direct-tcpip and ignored for other types.
void SshTransport::buildChannelOpen(const SshChannel &channel, const StringBuffer &originatorIp,
                                    uint32_t originatorPort, DataBuffer &msg)
{
    msg.appendChar(90);
    SshMessage::packSb(channel.channelType, msg);
    SshMessage::packUint32(static_cast<uint32_t>(channel.clientChannelNum), msg);
    SshMessage::packUint32(channel.clientInitialWindowSize, msg);
    SshMessage::packUint32(channel.clientMaxPacketSize, msg);
    if (channel.channelType.equals("x11")) {
        SshMessage::packSb(channel.x11OriginatorAddress, msg);
        SshMessage::packUint32(channel.x11OriginatorPort, msg);
    } else if (channel.channelType.equals("direct-tcpip")) {
        SshMessage::packSb(channel.directTcpHost, msg);
        SshMessage::packUint32(channel.directTcpPort, msg);
        SshMessage::packSb(originatorIp, msg);
        SshMessage::packUint32(originatorPort, msg);
    }
}

bool SshTransport::sshTransportOpenChannel(SshChannel *channel, uint32_t &failReason, StringBuffer &failDescription,
                                           SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sshTransportOpenChannel");
    // Takes ownership at once, so every failing return deletes the channel and the caller must not
    // touch its pointer afterwards. Declared after the lock, it is destroyed while the lock is
    // still held.
    std::unique_ptr<SshChannel> owner(channel);
    failReason = 0;
    failDescription.clear();
    if (rp.detailLog && !rp.m_pHandler)
        log.logError("No m_pHandler.");
    // Tested after the outputs are reset, so a null channel still leaves reason 0 and an empty
    // description.
    if (!channel)
        return false;
    numberNewChannel(*channel);
    sp.clearResultFlags();
    // The local end of the connection, sent as the originator of a direct-tcpip channel. Other
    // types leave it empty with port 0, and buildChannelOpen does not pack it.
    StringBuffer ip;
    int32_t port = 0;
    if (channel->channelType.equals("direct-tcpip"))
        m_endpoint.getSockName(ip, port, log);
    DataBuffer msg;
    buildChannelOpen(*channel, ip, static_cast<uint32_t>(port), msg);
    StringBuffer description;
    if (m_keepMessageTrace)
        describeChannelOpen(*channel, description);
    if (!sendMessage("CHANNEL_OPEN", description.getString(), msg, sp, log)) {
        log.logError("Error sending open channel request");
        return false;
    }
    log.logInfo("Sent open channel request");
    const int32_t n = channel->clientChannelNum;
    // The channel is not in m_channels yet, so the reader gets it through this pointer. From here
    // to the reset below the loop is left by break alone, never by return.
    rp.defaultChannel = channel;
    bool opened = false, confirmed = false;
    for (;;) {
        rp.waitChannelNum = n;
        if (!readExpectedMessage(rp, true, sp, log)) {
            log.logError("Error reading channel response.");
            break;
        }
        // With a handler set, messages for other channels are passed over and the wait goes on.
        // Without one, such a message ends the attempt.
        if (rp.lastChannelNum != n) {
            if (rp.m_pHandler)
                continue;
            log.logError("Message for another channel arrived when expecting a CHANNEL_OPEN response.");
            break;
        }
        // A channel request from the server is not the answer to the open, so reading continues.
        if (rp.messageType == 98)
            continue;
        if (rp.messageType == 91) {
            // A confirmation that does not parse, or leaves no room for data, is no open channel.
            confirmed = parseChannelOpenConfirmation(rp.m_dbReturnPayload, *channel, log);
            if (!confirmed) {
                // Here confirmed stays false, so no CHANNEL_CLOSE is sent: the server's number for
                // the channel was not reliably read.
                log.logError("Failed to parse CHANNEL_OPEN_CONFIRMATION.");
            } else if (channel->serverMaxPacketSize <= 64) {
                // A limit of 64 is refused and 65 is accepted. As confirmed is already true, the
                // channel is closed on the server below.
                log.logError("The server's maximum packet size leaves no room for channel data.");
                log.logDataLong("serverMaxPacketSize", static_cast<int32_t>(channel->serverMaxPacketSize));
            } else {
                opened = true;
            }
        } else if (rp.messageType == 92) {
            parseChannelOpenFailure(rp.m_dbReturnPayload, failReason, failDescription, log);
            log.logDataLong("reasonCode", static_cast<int32_t>(failReason));
            log.logDataSb("errorDescrip", failDescription);
            // Codes 1 to 4 have a text; for others, such as 5, the log holds just the number and
            // the server's description.
            if (const char *meaning = openFailureMeaning(failReason))
                log.logData("reasonCodeMeaning", meaning);
        } else {
            log.logError("Unexpected message type received in response to open channel request.");
            log.logDataLong("messageType", static_cast<int32_t>(rp.messageType));
        }
        break;
    }
    // Must be reset before returning, since a failure deletes the channel and would leave rp with
    // a dangling pointer.
    rp.defaultChannel = nullptr;
    if (!opened) {
        // The server may still send on a channel it confirmed: close it there.
        if (confirmed)
            sendChannelMessage(97, *channel, "CHANNEL_CLOSE", sp, log);
        return false;
    }
    // Ownership moves to m_channels, so the unique_ptr no longer deletes the channel.
    m_channels.insertOpenChannel(owner.release());
    return true;
}

int32_t SshTransport::openDirectTcpChannel(const char *host, uint32_t port, uint32_t maxPacketSize,
                                           uint32_t &failReason, SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "openDirectTcpChannel");
    // The open carries 32 bits; the server must not be asked to connect past 65535.
    if (!checkPortInRange(port > uint32_t(kMaxPortNumber) ? kMaxPortNumber + 1 : int32_t(port), "port", log))
        return -1;
    SshChannel *c = SshChannel::createNew();
    if (!c) {
        log.logError("Failed to allocated new SSH channel");
        return -1;
    }
    c->channelKind = 3;
    c->channelType.setString("direct-tcpip");
    // Both start equal: the first is the window announced in CHANNEL_OPEN.
    c->clientInitialWindowSize = c->clientWinSize = SshChannel::kDefaultWindow;
    c->clientMaxPacketSize = maxPacketSize;
    c->directTcpHost.setString(host);
    c->directTcpHost.trimWhitespace();
    c->directTcpPort = port;
    StringBuffer description;
    // The call takes over c whether it succeeds or not, so c is not used or deleted after it.
    if (!sshTransportOpenChannel(c, failReason, description, rp, sp, log)) {
        log.logError("Failed to open direct-tcpip channel");
        log.logDataLong("failCode", static_cast<int32_t>(failReason));
        log.logDataSb("failReason", description);
        if (rp.disconnected)
            log.logError("SSH server disconnected.");
        return -1;
    }
    // The open succeeds only on a message whose channel number equals the new channel's, so this
    // is the client's number of c.
    return rp.lastChannelNum;
}
