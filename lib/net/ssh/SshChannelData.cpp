// Data, windows, EOF, CLOSE and disconnect on channels.
#include <algorithm>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

bool SshTransport::sendChannelMessage(unsigned char type, SshChannel &c, const char *name, SocketParams &sp,
                                      LogBase &log)
{
    DataBuffer msg;
    msg.appendChar(type);
    SshMessage::packUint32(c.serverChannelNum, msg);
    return sendMessage(name, nullptr, msg, sp, log);
}

bool SshTransport::sendChannelReply(bool success, SshChannel &c, SocketParams &sp, LogBase &log)
{
    if (sendChannelMessage(success ? 99 : 100, c, success ? "CHANNEL_SUCCESS" : "CHANNEL_FAILURE", sp, log))
        return true;
    log.logError("Error sending channel reply message");
    return false;
}

bool SshTransport::sendWindowAdjust(SshChannel &c, SocketParams &sp, LogBase &log)
{
    const uint32_t amount = c.clientInitialWindowSize - c.clientWinSize;
    c.clientWinSize = c.clientInitialWindowSize;
    DataBuffer msg;
    msg.appendChar(93);
    SshMessage::packUint32(c.serverChannelNum, msg);
    SshMessage::packUint32(amount, msg);
    if (sendMessage("WINDOW_ADJUST", nullptr, msg, sp, log))
        return true;
    log.logError("Error sending window-adjust request");
    return false;
}

bool SshTransport::checkSendIgnore(SocketParams &sp, LogBase &log)
{
    if (m_keepAliveIntervalMs == 0)
        return true;
    const uint32_t now = PsdkWin32::tickCount();
    if (now >= m_lastSendTick && now - m_lastSendTick <= m_keepAliveIntervalMs)
        return true;
    return sendIgnore(DataBuffer(), sp, log);
}

bool SshTransport::processWaitingMessages(SocketParams &sp, LogBase &log)
{
    for (;;) {
        SshReadParams rp;
        rp.packetWaitMs = 0;
        rp.totalTimeoutMs = m_readTimeoutMs;
        SocketParams readSp(sp.m_progressMonitor);
        if (!sshReadMessage(rp, readSp, log)) {
            if (readSp.isTimeoutOnly())
                return true;
            sp.m_connectionClosed = readSp.m_connectionClosed;
            sp.m_fatalError = readSp.m_fatalError;
            readSp.logSocketResults("lowWindowSizeCheck", log);
            return false;
        }
        if (rp.disconnected) {
            log.logError("Received DISCONNECT");
            return false;
        }
    }
}

bool SshTransport::readUntilWindowAdjust(SshChannel &c, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "readUntilRcvWindowAdjust");
    const uint32_t start = PsdkWin32::tickCount();
    while (c.serverWinSize == 0) {
        SshReadParams rp;
        rp.packetWaitMs = 1000;
        rp.totalTimeoutMs = m_readTimeoutMs;
        sp.clearResultFlags();
        if (!sshReadMessage(rp, sp, log) && !sp.isTimeoutOnly()) {
            sp.logSocketResults("sshWindowAdjust1", log);
            return false;
        }
        if (rp.disconnected || c.receivedClose) {
            log.logError(rp.disconnected ? "Received DISCONNECT" : "Received CHANNEL_CLOSE");
            return false;
        }
        if (PsdkWin32::tickCount() - start > 60000) {
            m_endpoint.terminateConnection(m_idleTimeoutMs, sp.m_progressMonitor, log);
            log.logError("No WINDOW_ADJUST seems to be coming...");
            return false;
        }
    }
    sp.clearResultFlags();
    return true;
}

bool SshTransport::channelSendData(int32_t n, const unsigned char *bytes, uint32_t count, SocketParams &sp,
                                   LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "channelSendData2", log.m_verboseLogging);
    SshChannel *c = m_channels.checkoutChannel(n);
    SshChannelReturn giveBack(m_channels, c);
    if (!c) {
        log.logError("Channel not found.");
        log.logDataLong("clientChannelNum", n);
        return false;
    }
    // An open channel always has more than 64 bytes of packet room (checked at open).
    const uint32_t maxData = c->serverMaxPacketSize - 64;
    DataBuffer msg;
    for (uint32_t offset = 0; offset < count;) {
        if (c->serverWinSize < 8200)
            m_packetsSinceWindowCheck = 17;
        if (m_packetsSinceWindowCheck > 16) {
            if (!processWaitingMessages(sp, log))
                return false;
            m_packetsSinceWindowCheck = 0;
        }
        if (c->receivedClose) {
            log.logError("Received CHANNEL_CLOSE");
            return false;
        }
        const uint32_t chunk = std::min({count - offset, maxData, c->serverWinSize});
        if (chunk == 0) {
            if (!readUntilWindowAdjust(*c, sp, log))
                return false;
            continue;
        }
        msg.clearData();
        msg.appendChar(94);
        SshMessage::packUint32(c->serverChannelNum, msg);
        SshMessage::packBytes(bytes + offset, chunk, msg);
        ++m_packetsSinceWindowCheck;
        if (!sendMessage("CHANNEL_DATA", nullptr, msg, sp, log)) {
            log.logError("Error sending data");
            return false;
        }
        c->serverWinSize -= chunk;
        offset += chunk;
    }
    return true;
}

bool SshTransport::readChannelData(int32_t n, DataBuffer &out, SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    if (!checkSendIgnore(sp, log)) {
        log.logError("checkSendIgnore failed.");
        return false;
    }
    rp.waitChannelNum = n;
    for (;;) {
        SshChannel *c = m_channels.checkoutChannel(n);
        SshChannelReturn giveBack(m_channels, c);
        if (!c) {
            rp.channelGone = true;
            return true;
        }
        rp.receivedEof = c->receivedEof;
        rp.receivedClose = c->receivedClose;
        if (!c->dataPickup.isEmpty()) {
            out.appendDb(c->dataPickup);
            c->dataPickup.clearData();
            return true;
        }
        if (c->receivedEof || c->receivedClose || c->disconnected)
            return true;
        if (!sshReadMessage(rp, sp, log))
            return false;
        if (rp.disconnected)
            return false;
    }
}

// EOF or CLOSE on an open channel; an unknown channel gives missingResult.
bool SshTransport::sendEofOrClose(int32_t n, bool close, bool missingResult, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, close ? "channelSendClose" : "channelSendEof");
    SshChannel *c = m_channels.checkoutOpenChannel(n);
    SshChannelReturn giveBack(m_channels, c);
    if (!c) {
        log.logError("Open channel not found");
        log.logDataLong("clientChannelNum", n);
        return missingResult;
    }
    if (!sendChannelMessage(close ? 97 : 96, *c, close ? "CHANNEL_CLOSE" : "CHANNEL_EOF", sp, log)) {
        log.logError(close ? "Error sending CLOSE" : "Error sending EOF");
        return false;
    }
    (close ? c->sentClose : c->sentEof) = true;
    log.logInfo(close ? "Sent SSH Channel CLOSE" : "Sent SSH Channel EOF");
    return true;
}

bool SshTransport::channelSendEof(int32_t n, SocketParams &sp, LogBase &log)
{
    return sendEofOrClose(n, false, false, sp, log);
}

bool SshTransport::channelSendClose(int32_t n, SocketParams &sp, LogBase &log)
{
    return sendEofOrClose(n, true, true, sp, log);
}

bool SshTransport::closeChannel(int32_t n, SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "closeChannel");
    SshChannel *c = m_channels.checkoutChannel(n);
    SshChannelReturn giveBack(m_channels, c);
    if (!c) {
        log.logError("Channel not found.");
        log.logDataLong("clientChannelNum", n);
        return false;
    }
    if (c->sentClose) {
        log.logError("CHANNEL_CLOSE already sent for this channel.");
        return true;
    }
    if (!channelSendClose(n, sp, log)) {
        log.logError("Failed to send channel CLOSE.");
        return false;
    }
    rp.waitChannelNum = n;
    DataBuffer discard;
    rp.dataOut = &discard;
    bool ok = true;
    while (ok && !c->receivedClose) {
        discard.clearData();
        ok = sshReadMessage(rp, sp, log) && !rp.disconnected && !checkTotalTimeout(rp, sp);
    }
    rp.dataOut = nullptr;
    if (!ok)
        log.logError("Failed to readToClose.");
    m_channels.checkMoveClosed();
    return ok;
}

bool SshTransport::sendDisconnectByApp(SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sendDisconnect");
    DataBuffer msg;
    msg.appendChar(1);
    SshMessage::packUint32(11, msg);
    SshMessage::packString("disconnect by application", msg);
    SshMessage::packString("en", msg);
    if (!sendMessage("DISCONNECT", nullptr, msg, sp, log)) {
        log.logError("Error sending disconnect");
        return false;
    }
    log.logInfo("Sent disconnect");
    return true;
}

bool SshTransport::waitForChannelData(int32_t n, uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    const uint32_t start = PsdkWin32::tickCount();
    for (;;) {
        {
            SshChannel *c = m_channels.checkoutChannel(n);
            SshChannelReturn giveBack(m_channels, c);
            if (!c || !c->dataPickup.isEmpty() || c->receivedEof || c->receivedClose)
                return c != nullptr;
        }
        const uint32_t elapsed = PsdkWin32::tickCount() - start;
        if (elapsed >= maxWaitMs && maxWaitMs != 0)
            return false;
        SshReadParams rp;
        rp.waitChannelNum = n;
        rp.totalTimeoutMs = 0;
        rp.packetWaitMs = maxWaitMs == 0 ? 0 : maxWaitMs - elapsed;
        if (!sshReadMessage(rp, sp, log))
            return false;
    }
}

bool SshTransport::channelExitStatus(int32_t n, uint32_t &status)
{
    CritSecExitor lock(this);
    SshChannel *c = m_channels.checkoutChannel(n);
    SshChannelReturn giveBack(m_channels, c);
    if (!c || !c->receivedExitStatus)
        return false;
    status = c->exitStatus;
    return true;
}
