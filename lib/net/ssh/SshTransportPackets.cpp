// Sending and reading packets on the connection, DISCONNECT, IGNORE and the
// service request.
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/objects/ZandrelCritSec.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

bool SshTransport::sendPacket(const char *name, const char *text, const DataBuffer &payload, uint32_t &totalSize,
                              SocketParams &sp, LogBase &log)
{
    totalSize = 0;
    // RFC 4253 7.1: between our KEXINIT and our NEWKEYS only transport and
    // key-exchange messages; the rest waits and goes out afterwards in order.
    const unsigned char type = payload.firstByte();
    if (m_holdBack && (m_newKeysSent || type < 1 || type > 49 || type == 5 || type == 6)) {
        DataBuffer *copy = new (std::nothrow) DataBuffer();
        if (!copy || !copy->appendDb(payload)) {
            delete copy;
            log.logError("Out of memory.");
            return false;
        }
        m_heldBack.push_back(copy);
        return true;
    }
    if (m_keepMessageTrace && name) {
        StringBuffer line;
        if (text && *text) {
            line.append(": ");
            line.append(text);
        }
        if (!line.endsWith("\r\n"))
            line.append("\r\n");
        trace("TRAN> ", name, line.getString());
    }
    m_lastSendTick = PsdkWin32::tickCount();
    if (!m_out.seal(payload, m_wire, log))
        return false;
    uint32_t timeoutMs = m_idleTimeoutMs;
    if (timeoutMs != 0 && timeoutMs < 3000)
        timeoutMs = 3000;
    uint32_t sent = 0;
    const bool ok = m_endpoint.sendBytes(m_wire, 4096, false, timeoutMs, sent, log, sp);
    totalSize = m_wire.getSize() - m_out.macLength();
    if (ok)
        return true;
    if (sent) {
        log.logDataLong("packetSize", static_cast<int32_t>(m_wire.getSize()));
        log.logDataLong("numBytesSent", static_cast<int32_t>(sent));
        log.logDataLong("idleTimeoutMs", static_cast<int32_t>(m_idleTimeoutMs));
        log.logError("Failed to send entire SSH packet.");
    } else {
        log.logError("SSH SendBytes failed.");
    }
    trace("TRAN* ", "Failed to send.", "\r\n");
    return false;
}

bool SshTransport::sendMessage(const char *name, const char *text, const DataBuffer &payload, SocketParams &sp,
                               LogBase &log)
{
    uint32_t total = 0;
    return sendPacket(name, text, payload, total, sp, log);
}

bool SshTransport::readFirstBlock(uint32_t count, unsigned char *bytes, bool firstReadFlag, uint32_t timeoutMs,
                                  SocketParams &sp, LogBase &log)
{
    if (count > 32 || !bytes)
        return false;
    if (timeoutMs == 0)
        timeoutMs = m_idleTimeoutMs;
    uint32_t got = count;
    if (m_endpoint.readBytes(bytes, got, firstReadFlag, timeoutMs, sp, log) && got == count)
        return true;
    // A short wait that delivered part of the block gets one longer try.
    if (got > 0 && got < count && sp.isTimeoutOnly() && timeoutMs < 5000) {
        if (log.m_verboseLogging)
            log.logInfo("Retrying because not enough bytes were received.");
        uint32_t more = count - got;
        const uint32_t longer = m_idleTimeoutMs != 0 && m_idleTimeoutMs < 5000 ? 5000 : m_idleTimeoutMs;
        sp.clearResultFlags();
        if (m_endpoint.readBytes(bytes + got, more, false, longer, sp, log) && more == count - got)
            return true;
        log.logError("Failed to read remainder of 1st block..");
        got += more;
    }
    if (got > 0) {
        log.logError("Closing SSH connection because incomplete packet received.");
        terminateEndpoint(sp, log);
        sp.m_connectionClosed = true;
        sp.m_fatalError = true;
        return false;
    }
    if (!sp.isTimeoutOnly())
        sp.logSocketResults("sshRawPacket", log);
    return false;
}

bool SshTransport::readSshPacket(DataBuffer &payload, bool firstReadFlag, uint32_t timeoutMs, SocketParams &sp,
                                 LogBase &log)
{
    payload.clearData();
    sp.clearResultFlags();
    unsigned char first[32];
    const uint32_t n = m_in.firstBlockSize();
    if (!readFirstBlock(n, first, firstReadFlag, timeoutMs, sp, log))
        return false;
    uint32_t remaining = 0;
    if (!m_in.openFirstBlock(first, n, remaining, log)) {
        sp.m_fatalError = true;
        sendDisconnect(m_in.failureReason(), "Packet error", sp, log);
        return false;
    }
    m_remainder.clearData();
    if (!m_remainder.ensureBuffer(remaining)) {
        log.logError("Out of memory.");
        return false;
    }
    uint32_t limit = m_idleTimeoutMs;
    if (limit != 0 && limit < 5000)
        limit = 5000;
    uint32_t got = remaining;
    if (!m_endpoint.readBytes(m_remainder.getData(), got, false, limit, sp, log) || got != remaining) {
        sp.logSocketResults("readSshPacket", log);
        terminateEndpoint(sp, log);
        sp.m_connectionClosed = true;
        log.logDataLong("nRemaining", static_cast<int32_t>(remaining));
        log.logError("Failed to read the remainder of the SSH packet.");
        return false;
    }
    m_remainder.setSize(remaining);
    if (!m_in.finish(m_remainder.getData(), remaining, payload, log)) {
        sp.m_fatalError = true;
        if (m_in.failureReason())
            sendDisconnect(m_in.failureReason(), "Packet error", sp, log);
        return false;
    }
    return true;
}

// Sent under the current keys; what the server makes of it does not matter.
void SshTransport::sendDisconnect(uint32_t reason, const char *description, SocketParams &sp, LogBase &log)
{
    if (reason != 0 && m_out.usable() && !m_endpoint.isSocketInvalid()) {
        DataBuffer msg;
        msg.appendChar(1);
        SshMessage::packUint32(reason, msg);
        SshMessage::packString(description, msg);
        SshMessage::packString("", msg);
        LogNull quiet;
        SocketParams sendSp(sp.m_progressMonitor);
        sendMessage("DISCONNECT", description, msg, sendSp, quiet);
    }
    log.logDataLong("disconnectReason", static_cast<int32_t>(reason));
    terminateEndpoint(sp, log);
    sp.m_connectionClosed = true;
}

bool SshTransport::sendIgnore(const DataBuffer &data, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    DataBuffer msg;
    msg.appendChar(2);
    SshMessage::packDb(data, msg);
    if (sendMessage("IGNORE", nullptr, msg, sp, log))
        return true;
    log.logError("Error sending IGNORE message");
    return false;
}

bool SshTransport::sendServiceRequest(const char *name, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sendServiceRequest");
    log.logData("svcName", name);
    DataBuffer msg;
    msg.appendChar(5);
    SshMessage::packString(name, msg);
    if (sendMessage("SERVICE_REQUEST", name, msg, sp, log)) {
        log.logData("SentServiceReq", name);
        return true;
    }
    log.logError("Error requesting service");
    log.logData("ServiceName", name);
    return false;
}
