// The one read loop of the transport: re-keys, transport messages and
// channel messages are handled on the way to the message the caller waits for.
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/XString.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

void SshTransport::setReadTimeouts(SshReadParams &rp) const
{
    rp.packetWaitMs = m_idleTimeoutMs == 0xABCD0123 ? 0 : m_idleTimeoutMs == 0 ? 21600000 : m_idleTimeoutMs;
    rp.totalTimeoutMs = m_readTimeoutMs;
}

bool SshTransport::checkTotalTimeout(SshReadParams &rp, SocketParams &sp)
{
    if (rp.totalTimeoutMs == 0)
        return false;
    const uint32_t now = PsdkWin32::tickCount();
    if (rp.startTick == 0)
        rp.startTick = now;
    if (now <= rp.startTick || now - rp.startTick <= rp.totalTimeoutMs)
        return false;
    sp.clearResultFlags();
    sp.m_timedOut = true;
    return true;
}

bool SshTransport::handleTransportMessage(uint32_t type, const DataBuffer &payload, SocketParams &sp, LogBase &log)
{
    sp.clearResultFlags();
    if (type == 2)
        return true;
    if (type == 4) {
        if (log.m_verboseLogging)
            log.logInfo("[SSH] Received DEBUG message");
        return true;
    }
    if (type == 7) {
        log.logInfo("[SSH] Received EXT_INFO");
        bool has = false;
        std::vector<std::string> algs;
        // A later EXT_INFO without the list keeps the one known.
        if (parseExtInfo(payload, has, algs, log) && has) {
            m_hasServerSigAlgs = true;
            m_serverSigAlgs = algs;
            log.logData("server-sig-algs", SshMessage::joinNameList(algs).c_str());
        }
        return true;
    }
    if (type == 53) {
        log.logInfo("[SSH] Received USERAUTH_BANNER");
        XString language;
        parseBanner(payload, m_authBanner, language, log);
        if (sp.m_progressMonitor && !m_authBanner.isEmpty())
            sp.m_progressMonitor->progressInfo("authBanner", m_authBanner.getUtf8());
        return true;
    }
    if (type == 80) {
        log.logInfo("[SSH] Received GLOBAL_REQUEST");
        XString name;
        bool wantReply = false;
        if (parseGlobalRequest(payload, name, wantReply, log)) {
            log.logDataXString("GlobalRequestName", name);
            log.logDataLong("WantReply", wantReply);
            DataBuffer refusal;
            refusal.appendChar(82);
            if (wantReply && !sendMessage("SSH2_MSG_REQUEST_FAILURE", nullptr, refusal, sp, log))
                log.logError("Error sending SSH2_MSG_REQUEST_FAILURE message to server");
        }
        return true;
    }
    return false;
}

bool SshTransport::receiveDisconnect(const DataBuffer &payload, SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    rp.disconnected = true;
    log.logInfo("Received DISCONNECT message");
    uint32_t code = 0;
    if (parseDisconnect(payload, code, m_disconnectReason, log)) {
        log.logDataSb("DisconnectReason", m_disconnectReason);
        StringBuffer line(m_disconnectReason.getString());
        line.append("\r\n");
        trace("TRAN* ", "Reason: ", line.getString());
    }
    terminateEndpoint(sp, log);
    sp.m_connectionClosed = true;
    return false;
}

bool SshTransport::sshReadMessage(SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    sp.clearResultFlags();
    rp.disconnected = rp.receivedClose = rp.receivedEof = false;
    rp.messageType = 0;
    rp.lastChannelNum = -1;
    if (rp.detailLog && !rp.m_dbReturnPayload.isEmpty())
        log.logInfo("m_dbReturnPayload is non-empty.");
    rp.m_dbReturnPayload.clearData();
    if (rp.startTick == 0)
        rp.startTick = PsdkWin32::tickCount();
    DataBuffer payload;
    for (;;) {
        rp.messageType = 0;
        if (rp.waitChannelNum != -1 && checkTotalTimeout(rp, sp))
            return false;
        const bool read = rp.packetWaitMs ? readSshPacket(payload, false, rp.packetWaitMs, sp, log)
                                          : readSshPacket(payload, true, 5, sp, log);
        if (!read) {
            if (!sp.isTimeoutOnly())
                sp.logSocketResults("sshReadMessage", log);
            return false;
        }
        if (sp.m_progressMonitor && sp.m_progressMonitor->abortCheck(log)) {
            log.logError("Aborted by app.");
            return false;
        }
        if (payload.isEmpty())
            continue;
        ++rp.messageCount;
        const uint32_t type = payload.firstByte();
        if (!isSshChannelMessage(type)) {
            StringBuffer name;
            sshMsgTypeName(type, name);
            trace("TRAN< ", name.getString(), "\r\n");
        }
        if (type == 20 || type == 21 || type == 31 || type == 33) {
            if (type == 20)
                log.logInfo("Received KEXINIT from server...");
            bool endsRead = false;
            if (!dispatchRekey(type, payload, endsRead, rp, sp, log))
                return false;
            if (endsRead)
                return true;
            continue;
        }
        if (type == 1)
            return receiveDisconnect(payload, rp, sp, log);
        if (handleTransportMessage(type, payload, sp, log)) {
            if (sp.hasAnyError())
                return false;
            continue;
        }
        if (!isSshChannelMessage(type)) {
            rp.messageType = type;
            rp.m_dbReturnPayload.swapContents(payload);
            return true;
        }
        const int32_t channelNum = getChannelNumber(payload);
        rp.lastChannelNum = channelNum;
        if (rp.m_pHandler) {
            rp.messageType = type;
            const bool ok = processChannelMsg(type, channelNum, payload, rp, sp, log);
            if (!ok && rp.detailLog)
                log.logError("returning failed status...");
            return ok;
        }
        if (rp.detailLog)
            log.logInfo("Handling channel specific message without m_pHandler.");
        if (!processChannelMsg(type, channelNum, payload, rp, sp, log)) {
            log.logError("Failed to process channel message.");
            return false;
        }
        if (rp.waitChannelNum == -1 || rp.waitChannelNum == channelNum)
            return true;
    }
}

bool SshTransport::readExpectedMessage(SshReadParams &rp, bool skipWindowAdjust, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "readExpectedMessage", rp.detailLog);
    if (rp.detailLog && !rp.m_pHandler)
        log.logError("No m_pHandler.");
    rp.messageType = 0;
    if (rp.startTick == 0)
        rp.startTick = PsdkWin32::tickCount();
    for (;;) {
        if (checkTotalTimeout(rp, sp)) {
            if (log.m_verboseLogging) {
                log.logError("Too much time elapsed waiting for response.");
                log.logDataLong("totalTimeoutMs", static_cast<int32_t>(rp.totalTimeoutMs));
            }
            return false;
        }
        if (!sshReadMessage(rp, sp, log) || sp.hasAnyError())
            return false;
        if (!(skipWindowAdjust && rp.messageType == 93))
            return true;
    }
}
