// Re-keying (RFC 4253 section 9): each key-exchange message a read meets is
// one step; a re-key the client starts reads until the server's NEWKEYS.
// From our KEXINIT until the new keys are in force only transport and
// key-exchange messages go out; the rest waits and then goes out in order.
#include "core/log/LogBase.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshTransport.h"

bool SshTransport::reKey(SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "reKey");
    sp.clearResultFlags();
    m_kexInitToSend = false;
    // An exchange the server started and a read left unfinished is completed, not started again.
    bool ok = m_holdBack || sendKexInit(sp, log);
    // Channel messages the server sent before its KEXINIT end reads too: read on until the keys changed.
    while (ok && m_holdBack) {
        SshReadParams rp;
        setReadTimeouts(rp);
        ok = readExpectedMessage(rp, true, sp, log);
        if (!ok)
            log.logError("Error reading channel response.");
    }
    m_kexInitToSend = true;
    return ok;
}

bool SshTransport::dispatchRekey(uint32_t type, const DataBuffer &payload, bool &endsRead, SshReadParams &rp,
                                 SocketParams &sp, LogBase &log)
{
    endsRead = false;
    const char *failure = nullptr;
    if (type == 20) {
        failure = rekeyStart(payload, rp, sp, log) ? nullptr : "rekeyStart failed.";
    } else if (type == 31 && m_gexRequestPending) {
        failure = rekeyKexDhGexGroup(payload, rp, sp, log) ? nullptr : "rekeyKexDhGexGroup failed.";
    } else if (type == 31 || type == 33) {
        failure = rekeyKexDhReply(payload, rp, sp, log) ? nullptr : "rekeyKexDhReply failed.";
    } else {
        failure = rekeyNewKeys(payload, rp, sp, log) ? nullptr : "rekeyNewKeys failed.";
        endsRead = !failure && !m_kexInitToSend;
    }
    if (!failure)
        return true;
    log.logError(failure);
    return false;
}

// A key-exchange message out of its turn: the two sides no longer agree on the exchange.
bool SshTransport::rekeyOutOfTurn(const char *error, SocketParams &sp, LogBase &log)
{
    log.logError(error);
    return failExchange(2, "Unexpected key exchange message", sp, log);
}

bool SshTransport::rekeyStart(const DataBuffer &payload, SshReadParams &, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "rekeyStart");
    if (m_rekeyStep != RekeyStep::None)
        return rekeyOutOfTurn("KEXINIT received during a key exchange.", sp, log);
    m_isRekey = true;
    m_gexRequestPending = false;
    if (m_kexInitToSend && !sendKexInit(sp, log))
        return false;
    if (!processServerKexInit(payload, log)) {
        log.logError("Failed to parse KEX_INIT");
        return failExchange(3, "No common key exchange algorithms", sp, log);
    }
    if (!startKexMethod(sp, log))
        return failExchange(3, "Key exchange failed", sp, log);
    log.logDataLong("m_keyAlg", static_cast<int32_t>(m_kexAlgorithm));
    m_gexRequestPending = m_kexReplyType == 33;
    m_rekeyStep = m_gexRequestPending ? RekeyStep::GexGroup : RekeyStep::Reply;
    log.logInfo("rekey procedure successfully started...");
    return true;
}

bool SshTransport::rekeyKexDhGexGroup(const DataBuffer &payload, SshReadParams &, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "rekeyKexDhGexGroup");
    if (!m_gexRequestPending || m_rekeyStep != RekeyStep::GexGroup)
        return rekeyOutOfTurn("Received unsolicited KEX_DH_GEX_GROUP.", sp, log);
    if (!acceptGexGroup(payload, m_kexNumBits, sp, log))
        return failExchange(3, "Key exchange failed", sp, log);
    m_rekeyStep = RekeyStep::Reply;
    return true;
}

bool SshTransport::rekeyKexDhReply(const DataBuffer &payload, SshReadParams &, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "rekeyKexDhReply");
    if (m_rekeyStep != RekeyStep::Reply || payload.firstByte() != m_kexReplyType)
        return rekeyOutOfTurn("Unexpected key exchange reply.", sp, log);
    if (!acceptKexReply(payload, sp, log) || !sendNewKeys("[SSH] Sending newkeys to server...", sp, log))
        return false;
    m_rekeyStep = RekeyStep::NewKeys;
    return true;
}

bool SshTransport::rekeyNewKeys(const DataBuffer &, SshReadParams &, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "rekeyNewKeys");
    if (m_rekeyStep != RekeyStep::NewKeys)
        return rekeyOutOfTurn("Unexpected NEWKEYS.", sp, log);
    m_rekeyStep = RekeyStep::None;
    return newKeysInForce(sp, log);
}

bool SshTransport::flushHeldBack(SocketParams &sp, LogBase &log)
{
    std::vector<DataBuffer *> held;
    held.swap(m_heldBack);
    bool ok = true;
    for (DataBuffer *msg : held) {
        StringBuffer name;
        sshMsgTypeName(msg->firstByte(), name);
        ok = ok && sendMessage(name.getString(), "(held back during the key exchange)", *msg, sp, log);
        delete msg;
    }
    return ok;
}
