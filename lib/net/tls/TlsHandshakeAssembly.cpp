// Cutting handshake records into whole messages: a message may span records
// and a record may hold several; each whole message enters the transcript
// once and goes to the dispatcher.
#include "core/log/LogBase.h"
#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"

bool TlsProtocol::assembleHandshake(const TlsRawRecord &rec, const HandshakeDispatch &dispatch, int32_t &alert,
                                    LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processHandshakeRecord");
    alert = kTlsAlertNone;
    DataBuffer input;
    input.takeDb(m_partialHandshake);
    input.appendDb(rec.m_fragment);
    const unsigned char *p = input.getData();
    const uint32_t n = input.getSize();
    uint32_t at = 0;
    while (at < n) {
        if (n - at < 4)
            break;
        const int32_t type = p[at];
        const uint32_t len = (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) | p[at + 3];
        // Refused from its header, before anything of it is kept.
        if (len > kTlsMaxHandshakeMessage) {
            log.logError("Handshake message is too large.");
            log.logDataLong("messageSize", int32_t(len));
            alert = kTlsAlertDecodeError;
            return false;
        }
        if (n - at - 4 < len)
            break;
        if (len == 0 && type != kTlsHsServerHelloDone && type != kTlsHsHelloRequest) {
            log.logDataLong("EmptyMessageType", type);
            log.logError("Empty handshake message.");
            alert = kTlsAlertDecodeError;
            return false;
        }
        if (!rec.m_ssl2Hello && type != kTlsHsHelloRequest) {
            if (type == kTlsHsCertificateVerify)
                m_certVerifyTranscriptLen = m_handshakeMessages.getSize();
            if (type == kTlsHsFinished)
                m_finishedTranscriptLen = m_handshakeMessages.getSize();
            m_handshakeMessages.append(p + at, 4 + len);
            if (type == kTlsHsClientKeyExchange)
                m_clientKxTranscriptLen = m_handshakeMessages.getSize();
        }
        if (!dispatch(type, p + at + 4, len))
            return false;
        at += 4 + len;
    }
    // What is left is the start of a message that continues in the next record.
    m_partialHandshake.append(p + at, n - at);
    return true;
}
