// The channel messages the read loop meets (91..100), applied to their
// channel records: windows, data into the pickup buffers, EOF, CLOSE and the
// server's channel requests.
#include "core/log/LogBase.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshChannelMessageHandler.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

void SshTransport::traceChannelMessage(const char *head, int32_t channelNum, const StringBuffer &items)
{
    if (!m_keepMessageTrace)
        return;
    StringBuffer line(head);
    line.appendNameIntValue("channel", channelNum);
    line.appendSb(items);
    line.append("\r\n");
    trace("TRAN< ", line.getString(), "");
}

bool SshTransport::consumeClientWindow(SshChannel &c, uint32_t byteCount, SocketParams &sp, LogBase &log)
{
    c.clientWinSize = byteCount > c.clientWinSize ? 0 : c.clientWinSize - byteCount;
    return c.clientWinSize > SshChannel::kAdjustThreshold || sendWindowAdjust(c, sp, log);
}

// CHANNEL_DATA or CHANNEL_EXTENDED_DATA. Its length is read first: more than
// the window we granted is a protocol error, and nothing of it is kept.
bool SshTransport::receiveChannelData(SshChannel &c, int32_t channelNum, DataBuffer &payload, bool extended,
                                      SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    if (m_keepMessageTrace) {
        StringBuffer items(" ");
        items.appendNameIntValue("payloadSize", static_cast<int32_t>(payload.getSize()));
        traceChannelMessage(extended ? "CHANNEL_EXTENDED_DATA: " : "CHANNEL_DATA: ", channelNum, items);
    }
    int32_t num = -1;
    uint32_t code = 0, length = 0;
    DataBuffer lengthOnly;
    bool read = extended ? parseExtendedData(payload, num, code, length, true, lengthOnly, log)
                         : parseChannelDataLength(payload, num, length, log);
    if (read && length > c.clientWinSize) {
        log.logError("The server sent more channel data than the window allows.");
        log.logDataUint32("dataLength", length);
        log.logDataUint32("clientWinSize", c.clientWinSize);
        sendDisconnect(2, "Channel window exceeded", sp, log);
        return false;
    }
    // The read's own buffers take only the data of the channel it waits for.
    const bool forThisRead = rp.waitChannelNum == -1 || rp.waitChannelNum == channelNum;
    if (read && !extended && rp.m_pHandler) {
        rp.m_dbReturnPayload.swapContents(payload);
        rp.m_pHandler->handleChannelMessage(rp, c, log);
    } else if (read && extended) {
        DataBuffer *out = forThisRead ? rp.extDataOut : nullptr;
        DataBuffer &dest = out ? *out : rp.mergeExtendedData ? c.dataPickup : c.exDataPickup;
        read = parseExtendedData(payload, num, code, length, false, dest, log);
    } else if (read) {
        DataBuffer *out = forThisRead ? rp.dataOut : nullptr;
        if (!out && rp.detailLog && log.m_verboseLogging)
            log.logInfo("Returning channel data to m_dataPickup");
        read = parseChannelData(payload, num, length, false, out ? *out : c.dataPickup, log);
    }
    if (!read) {
        log.logError(extended ? "Failed to parse EXTENDED_DATA message." : "Failed to parse CHANNEL_DATA message.");
        return true;
    }
    // A failed adjustment has logged its own error; the message still counts as handled.
    if (consumeClientWindow(c, length, sp, log) && extended && log.m_verboseLogging)
        log.logInfo("Received extended data.");
    return true;
}

bool SshTransport::handleChannelRequest(SshChannel &c, int32_t channelNum, const DataBuffer &payload,
                                        SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    const bool verboseOnly = log.m_verboseLogging && !rp.detailLog;
    if (verboseOnly)
        log.logInfo("Received CHANNEL REQUEST message");
    int32_t num = -1;
    StringBuffer type;
    bool wantReply = false;
    if (!parseChannelRequest(payload, num, type, wantReply)) {
        log.logError("Failed to parse CHANNEL_REQUEST");
        return false;
    }
    if (verboseOnly) {
        log.logDataLong("channelNum", num);
        log.logDataSb("requestType", type);
        log.logDataLong("wantReply", wantReply ? 1 : 0);
    }
    StringBuffer items(" ");
    items.appendNameQuotedValue("requestType", type.getString());
    if (type.equals("exit-status")) {
        c.receivedExitStatus = true;
        parseExitStatus(payload, num, type, c.exitStatus);
        if (log.m_verboseLogging)
            log.logDataUint32("exitStatusCode", c.exitStatus);
        items.appendChar(' ');
        items.appendNameIntValue("statusCode", static_cast<int32_t>(c.exitStatus));
        traceChannelMessage("CHANNEL_REQUEST: ", channelNum, items);
        return true;
    }
    if (type.equals("exit-signal")) {
        // A signal whose details do not parse still ends the command.
        c.receivedExitSignal = true;
        parseExitSignal(payload, c, log);
        items.appendChar(' ');
        items.appendNameQuotedValue("signalName", c.exitSignalName.getString());
        items.appendChar(' ');
        items.appendNameIntValue("coreDumped", c.coreDumped ? 1 : 0);
        items.appendChar(' ');
        items.appendNameQuotedValue("errorMessage", c.exitErrorMessage.getString());
        traceChannelMessage("CHANNEL_REQUEST: ", channelNum, items);
        return true;
    }
    traceChannelMessage("CHANNEL_REQUEST: ", channelNum, items);
    if (type.containsSubstringNoCase("keepalive") || type.containsSubstringNoCase("keep-alive")) {
        if (!sendIgnore(DataBuffer(), sp, log))
            return false;
        if (!wantReply)
            return true;
        if (!sendChannelReply(false, c, sp, log))
            return false;
        trace("TRAN* ", "(this is not actually a failure, it is normal)", "\r\n");
        return true;
    }
    return !wantReply || sendChannelReply(false, c, sp, log);
}

bool SshTransport::processChannelMsg(uint32_t type, int32_t channelNum, DataBuffer &payload, SshReadParams &rp,
                                     SocketParams &sp, LogBase &log)
{
    rp.messageType = type;
    rp.lastChannelNum = channelNum;
    LogContextExitor ctx(log, "processChannelMsg", rp.detailLog);
    if (rp.detailLog && log.m_verboseLogging) {
        StringBuffer name;
        sshMsgTypeName(type, name);
        log.logDataSb("messageType", name);
    }
    sp.clearResultFlags();
    SshChannel *c = m_channels.checkoutChannel(channelNum);
    SshChannelReturn giveBack(m_channels, c);
    // The default channel is the one being opened; a message for any other unknown number is not its own.
    if (!c && rp.defaultChannel && rp.defaultChannel->clientChannelNum == channelNum)
        c = rp.defaultChannel;
    if (!c) {
        log.logError("Internal error: The SshChannel is missing.");
        log.logError("process channel message failed");
        return false;
    }
    StringBuffer none;
    switch (type) {
    case 93: {
        uint32_t idx = 1, num = 0, bytes = 0;
        const bool read = SshMessage::parseUint32(payload, idx, num) && SshMessage::parseUint32(payload, idx, bytes);
        if (m_keepMessageTrace) {
            StringBuffer items(" ");
            items.appendNameIntValue("numBytes", static_cast<int32_t>(bytes));
            traceChannelMessage("WINDOW_ADJUST: ", channelNum, items);
        }
        if (!read) {
            log.logError("Failed to parse WINDOW_ADJUST message.");
            return true;
        }
        // The window never exceeds 2^32 - 1 (RFC 4254 5.2).
        c->serverWinSize = bytes > 0xFFFFFFFFu - c->serverWinSize ? 0xFFFFFFFFu : c->serverWinSize + bytes;
        return true;
    }
    case 94:
    case 95: return receiveChannelData(*c, channelNum, payload, type == 95, rp, sp, log);
    case 96:
    case 97: {
        const bool close = type == 97;
        (close ? c->receivedClose : c->receivedEof) = true;
        (close ? rp.receivedClose : rp.receivedEof) = true;
        rp.m_dbReturnPayload.swapContents(payload);
        traceChannelMessage(close ? "CHANNEL_CLOSE: " : "CHANNEL_EOF: ", channelNum, none);
        if (rp.m_pHandler)
            rp.m_pHandler->handleChannelMessage(rp, *c, log);
        // A failed answer leaves the channel closed on the server's side all the same.
        if (close && !c->sentClose)
            channelSendClose(channelNum, sp, log);
        return true;
    }
    case 98: return handleChannelRequest(*c, channelNum, payload, rp, sp, log);
    case 91:
    case 92:
    case 99:
    case 100: {
        // For the caller to read.
        StringBuffer head;
        sshMsgTypeName(type, head);
        head.append(": ");
        traceChannelMessage(head.getString(), channelNum, none);
        rp.m_dbReturnPayload.swapContents(payload);
        return true;
    }
    default:
        log.logError("Unexpected SSH channel message.");
        log.logDataUint32("messageType", type);
        return true;
    }
}
