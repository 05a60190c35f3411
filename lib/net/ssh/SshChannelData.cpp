// Data, windows, EOF, CLOSE and disconnect on channels.
#include <algorithm>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

bool SshTransport::sendChannelMessage(unsigned char type, SshChannel &c, const char *name, SocketParams &sp,
                                      LogBase &log)
{
    DataBuffer msg;
    msg.appendChar(type);
    SshMessage::packUint32(c.serverChannelNum, msg);
    StringBuffer description;
    if (m_keepMessageTrace)
        description.appendNameIntValue("channel", c.clientChannelNum);
    return sendMessage(name, description.getString(), msg, sp, log);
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
    StringBuffer description;
    if (m_keepMessageTrace) {
        description.appendNameIntValue("channel", c.clientChannelNum);
        description.appendChar(' ');
        description.appendNameIntValue("amount", static_cast<int32_t>(amount));
    }
    if (sendMessage("WINDOW_ADJUST", description.getString(), msg, sp, log))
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

bool SshTransport::checkIncomingData(SocketParams &sp, LogBase &log)
{
    return checkSendIgnore(sp, log) && pollSocketData(sp, log);
}

bool SshTransport::pollSocketData(SocketParams &sp, LogBase &log) { return m_endpoint.waitForData(sp, log); }

bool SshTransport::terminateEndpoint(SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    m_endpoint.terminateConnection(m_idleTimeoutMs, sp.m_progressMonitor, log);
    return true;
}

void SshTransport::forceSocketClose(LogBase &log)
{
    CritSecExitor lock(this);
    m_endpoint.terminateConnection(500, nullptr, log);
}

namespace {

// One message read without waiting, for the window checks of a send.
bool readOneWaiting(SshTransport &t, SshReadParams &caller, SshReadParams &fresh, SocketParams &sp, LogBase &log)
{
    fresh.waitChannelNum = -1;
    fresh.packetWaitMs = 0;
    fresh.totalTimeoutMs = caller.totalTimeoutMs;
    sp.clearResultFlags();
    return t.sshReadMessage(fresh, sp, log);
}

// What ends a send after one such read: false with the reason logged.
bool readOutcomeAllowsSend(const SshReadParams &fresh, SocketParams &sp, LogBase &log)
{
    if (sp.m_progressMonitor && sp.m_progressMonitor->abortCheck(log)) {
        log.logError("aborted by user application.");
        return false;
    }
    if (sp.hasAnyError() && !sp.isTimeoutOnly()) {
        sp.logSocketResults("sshWindowAdjust1", log);
        return false;
    }
    if (fresh.disconnected) {
        log.logError("Received DISCONNECT");
        return false;
    }
    if (fresh.receivedClose) {
        log.logError("Received CHANNEL_CLOSE");
        return false;
    }
    return true;
}

} // namespace

// Handles what has already arrived, without waiting for more.
bool SshTransport::lookForIncomingMessages(SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "winAdjustCheck", log.m_verboseLogging || rp.detailLog);
    bool available = checkIncomingData(sp, log);
    for (;;) {
        if (sp.hasAnyError() && !sp.isTimeoutOnly()) {
            sp.logSocketResults("lowWindowSizeCheck", log);
            return false;
        }
        if (!available)
            return true;
        m_packetsSinceWindowCheck = 0;
        SshReadParams fresh;
        const bool read = readOneWaiting(*this, rp, fresh, sp, log);
        if (!readOutcomeAllowsSend(fresh, sp, log))
            return false;
        if (!read) {
            sp.clearResultFlags();
            return true;
        }
        available = checkIncomingData(sp, log);
    }
}

bool SshTransport::readUntilRcvWindowAdjust(SshChannel &c, SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "readUntilRcvWindowAdjust");
    const uint32_t start = PsdkWin32::tickCount();
    while (c.serverWinSize == 0) {
        SshReadParams fresh;
        readOneWaiting(*this, rp, fresh, sp, log);
        if (!readOutcomeAllowsSend(fresh, sp, log))
            return false;
        if (PsdkWin32::tickCount() - start > 60000) {
            terminateEndpoint(sp, log);
            log.logError("No WINDOW_ADJUST seems to be coming...");
            return false;
        }
        // Nothing waiting: wait for the socket (bounded) rather than spin on polls.
        if (c.serverWinSize == 0 && !pollSocketData(sp, log))
            m_endpoint.waitReadable(1000, sp, log);
    }
    sp.clearResultFlags();
    return true;
}

// CHANNEL_DATA for the channel in channelScratch; the trace names the caller's whole count.
bool SshTransport::sendDataPacket(SshChannel &c, const unsigned char *bytes, uint32_t chunk, uint32_t total,
                                  uint32_t &packetSize, SocketParams &sp, LogBase &log)
{
    m_channelScratch.clearData();
    m_channelScratch.appendChar(94);
    SshMessage::packUint32(c.serverChannelNum, m_channelScratch);
    SshMessage::packBytes(bytes, chunk, m_channelScratch);
    StringBuffer description;
    if (m_keepMessageTrace) {
        description.appendNameIntValue("channel", c.clientChannelNum);
        description.appendChar(' ');
        description.appendNameIntValue("numBytes", static_cast<int32_t>(total));
    }
    if (sendPacket("CHANNEL_DATA", description.getString(), m_channelScratch, packetSize, sp, log))
        return true;
    log.logError("Error sending data");
    return false;
}

// The channel for a send: n must name one in the pool.
SshChannel *SshTransport::checkoutSendChannel(int32_t n, LogBase &log)
{
    if (n == -1) {
        log.logError("No SSH channel.");
        return nullptr;
    }
    SshChannel *c = m_channels.checkoutChannel(n);
    if (!c) {
        log.logError("Channel not found.");
        log.logDataLong("clientChannelNum", n);
    }
    return c;
}

bool SshTransport::sendChannelData(int32_t n, const unsigned char *bytes, uint32_t count, SshReadParams &rp,
                                   SocketParams &sp, LogBase &log)
{
    if (!bytes || count == 0)
        return true;
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sendChannelData", log.m_verboseLogging || rp.detailLog);
    SshChannel *c = checkoutSendChannel(n, log);
    SshChannelReturn giveBack(m_channels, c);
    if (!c)
        return false;
    rp.waitChannelNum = n;
    uint32_t packetSize = 0;
    if (!sendDataPacket(*c, bytes, count, count, packetSize, sp, log))
        return false;
    if (count > c->serverWinSize) {
        log.logError("Sent more data than the server window size allows!");
        c->serverWinSize = 0;
    } else {
        c->serverWinSize -= count;
    }
    return true;
}

bool SshTransport::channelSendData2(int32_t n, const unsigned char *bytes, uint32_t count, uint32_t maxPerPacket,
                                    SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "channelSendData2", log.m_verboseLogging || rp.detailLog);
    SshChannel *c = checkoutSendChannel(n, log);
    SshChannelReturn giveBack(m_channels, c);
    if (!c)
        return false;
    rp.waitChannelNum = n;
    // An open channel always has more than 64 bytes of packet room (checked at open).
    const uint32_t maxData = std::min(std::max(maxPerPacket, 1024u), c->serverMaxPacketSize) - 64;
    for (uint32_t offset = 0; offset < count;) {
        const uint32_t chunk = std::min({count - offset, maxData, c->serverWinSize});
        if (c->serverWinSize < 8200)
            m_packetsSinceWindowCheck = 17;
        if (m_packetsSinceWindowCheck > 16 && !lookForIncomingMessages(rp, sp, log))
            return false;
        if (c->receivedClose) {
            log.logError("Received CHANNEL_CLOSE");
            return false;
        }
        if (chunk == 0) {
            if (c->serverWinSize == 0) {
                if (!readUntilRcvWindowAdjust(*c, rp, sp, log))
                    return false;
                m_packetsSinceWindowCheck = 17;
            }
            continue;
        }
        ++m_packetsSinceWindowCheck;
        uint32_t packetSize = 0;
        if (!sendDataPacket(*c, bytes + offset, chunk, count, packetSize, sp, log))
            return false;
        if (packetSize > c->serverMaxPacketSize) {
            log.logError("Sent packet larger than what server can accept.");
            log.logDataUint32("sizeOfPacketSent", packetSize);
            log.logDataUint32("serverMaxPacketSize", c->serverMaxPacketSize);
        }
        c->serverWinSize -= chunk;
        offset += chunk;
    }
    return true;
}

namespace {

// A pickup's bytes moved to the read's destination; true when there were any.
bool takePickup(DataBuffer &pickup, DataBuffer &dest)
{
    if (pickup.isEmpty())
        return false;
    if (dest.isEmpty())
        dest.swapContents(pickup);
    else
        dest.appendDb(pickup);
    pickup.clearData();
    return true;
}

} // namespace

bool SshTransport::readChannelData(int32_t n, SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    SshChannel *c = m_channels.checkoutChannel(n);
    SshChannelReturn giveBack(m_channels, c);
    if (!c) {
        log.logInfo("Channel no longer exists.");
        rp.channelGone = true;
        return true;
    }
    rp.channelGone = false;
    // Both pickups are handed over before returning.
    const bool data = rp.dataOut && takePickup(c->dataPickup, *rp.dataOut);
    const bool extended = rp.extDataOut && takePickup(c->exDataPickup, *rp.extDataOut);
    if (data || extended)
        return true;
    if (rp.detailLog && !rp.m_pHandler)
        log.logError("No m_pHandler.");
    rp.messageType = 0;
    rp.lastChannelNum = -1;
    if (!checkSendIgnore(sp, log)) {
        log.logError("checkSendIgnore failed.");
        return false;
    }
    rp.receivedClose = c->receivedClose;
    rp.receivedEof = c->receivedEof;
    if (c->receivedClose || c->disconnected)
        return true;
    const uint32_t callStart = PsdkWin32::tickCount();
    if (rp.startTick == 0)
        rp.startTick = callStart;
    sp.clearResultFlags();
    rp.m_dbReturnPayload.clearData();
    const bool eofBefore = c->receivedEof, statusBefore = c->receivedExitStatus, signalBefore = c->receivedExitSignal;
    for (;;) {
        if (!sshReadMessage(rp, sp, log))
            return false;
        if (checkTotalTimeout(rp, sp)) {
            log.logError("too much time.");
            return false;
        }
        rp.receivedClose = c->receivedClose;
        rp.receivedEof = c->receivedEof;
        if (c->receivedClose) {
            if (log.m_verboseLogging)
                log.logInfo("Returning because of CHANNEL_CLOSE");
            return true;
        }
        const char *why = c->receivedEof && !eofBefore                ? "Returning because of channel EOF"
                          : c->receivedExitStatus && !statusBefore    ? "Returning because of channel exit-status"
                          : c->receivedExitSignal && !signalBefore    ? "Returning because of channel exit-signal"
                                                                      : nullptr;
        if (why) {
            if (log.m_verboseLogging)
                log.logInfo(why);
            return true;
        }
        if (rp.messageType == 98 || rp.messageType == 94 || rp.messageType == 95)
            return true;
        const uint32_t now = PsdkWin32::tickCount();
        if (rp.packetWaitMs == 0 || now < callStart) {
            sp.m_timedOut = true;
            return false;
        }
        if (rp.totalTimeoutMs != 0 && now - callStart >= rp.totalTimeoutMs) {
            log.logInfo("SSH read channel timeout: Elapsed time greater than max total time allowed.");
            sp.m_timedOut = true;
            return false;
        }
        sp.clearResultFlags();
        rp.m_dbReturnPayload.clearData();
    }
}

bool SshTransport::readChannelToClose(int32_t n, SshReadParams &rp, SocketParams &sp, LogBase &log,
                                      bool &disconnected)
{
    CritSecExitor lock(this);
    if (rp.detailLog && !rp.m_pHandler)
        log.logError("No m_pHandler.");
    sp.clearResultFlags();
    disconnected = false;
    rp.waitChannelNum = n;
    // Whatever the channel still brings is read and dropped.
    rp.dataOut = rp.extDataOut = &m_channelScratch;
    rp.startTick = PsdkWin32::tickCount();
    bool result = false;
    for (;;) {
        if (checkTotalTimeout(rp, sp))
            break;
        m_channelScratch.clearData();
        rp.receivedEof = rp.receivedClose = false;
        rp.lastChannelNum = -1;
        rp.messageCount = 0;
        const bool ok = readChannelData(n, rp, sp, log);
        disconnected = rp.disconnected;
        if (disconnected) {
            log.logError("disconnected.");
            break;
        }
        if (rp.channelGone) {
            log.logError("Channel no longer exists.");
            break;
        }
        if (sp.isTimeoutOnly())
            break;
        if (!ok) {
            log.logError("readChannelData failed.");
            break;
        }
        if (sp.hasAnyError()) {
            sp.logSocketResults("readChannelData", log);
            break;
        }
        if (sp.m_progressMonitor && sp.m_progressMonitor->abortCheck(log)) {
            log.logError("Aborted by app.");
            break;
        }
        if (rp.receivedClose && rp.lastChannelNum == n) {
            result = true;
            break;
        }
    }
    rp.dataOut = rp.extDataOut = nullptr;
    m_channelScratch.clearData();
    return result;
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
        if (close)
            m_channels.logChannels(log);
        return missingResult;
    }
    if (close ? c->sentClose : c->sentEof) {
        log.logError(close ? "Warning: Already sent CLOSE on this channel..."
                           : "Warning: Already sent EOF on this channel...");
        log.logDataLong("clientChannelNum", n);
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

bool SshTransport::closeChannel(int32_t n, bool &disconnected, SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "closeChannel");
    disconnected = false;
    if (rp.detailLog && !rp.m_pHandler)
        log.logError("No m_pHandler.");
    SshChannel *c = m_channels.checkoutChannel(n);
    SshChannelReturn giveBack(m_channels, c);
    if (!c) {
        log.logError("Channel not found.");
        log.logDataLong("clientChannelNum", n);
        return false;
    }
    if (c->sentClose) {
        log.logError("CHANNEL_CLOSE already sent for this channel.");
        log.logDataLong("clientChannelNum", n);
        return true;
    }
    rp.waitChannelNum = n;
    if (!channelSendClose(n, sp, log)) {
        log.logError("Failed to send channel CLOSE.");
        return false;
    }
    bool ok = true;
    if (!c->receivedClose && !readChannelToClose(n, rp, sp, log, disconnected)) {
        log.logError("Failed to readToClose.");
        ok = false;
    }
    m_channels.checkMoveClosed();
    return ok;
}

bool SshTransport::sendDisconnect(SocketParams &sp, LogBase &log)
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

int SshTransport::waitForChannelData(SshReadParams &rp, int32_t &channelNum, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    if (rp.detailLog && !rp.m_pHandler)
        log.logError("No m_pHandler.");
    channelNum = rp.lastChannelNum = rp.waitChannelNum = -1;
    if (sshReadMessage(rp, sp, log)) {
        channelNum = rp.lastChannelNum;
        return 1;
    }
    return sp.hasAnyError() && !sp.isTimeoutOnly() ? -1 : 0;
}

bool SshTransport::channelDataWaiting(int32_t n, uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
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
