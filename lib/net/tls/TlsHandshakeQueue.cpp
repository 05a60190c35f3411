// The received handshake messages, first in first out: the handshakes take
// them from the head by the type they expect next.
#include "core/log/LogBase.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"

namespace {

TlsHandshakeMessage *headOf(ExtPtrArrayRc &q) { return static_cast<TlsHandshakeMessage *>(q.refAt(0)); }

} // namespace

bool TlsProtocol::queueMessage(TlsHandshakeMessage *msg)
{
    TlsProtocolLock lock(*this);
    if (!msg)
        return false;
    if (m_handshakeQueue.appendRef(msg))
        return true;
    msg->release();
    return false;
}

int32_t TlsProtocol::headMessageType()
{
    TlsProtocolLock lock(*this);
    TlsHandshakeMessage *m = headOf(m_handshakeQueue);
    return m ? m->m_type : -1;
}

bool TlsProtocol::hasQueuedMessages()
{
    TlsProtocolLock lock(*this);
    return m_handshakeQueue.getSize() > 0;
}

bool TlsProtocol::headIsHelloRequest() { return headMessageType() == kTlsHsHelloRequest; }

TlsHandshakeMessage *TlsProtocol::dequeueType(int32_t type)
{
    TlsProtocolLock lock(*this);
    TlsHandshakeMessage *m = headOf(m_handshakeQueue);
    if (!m || m->m_type != type)
        return nullptr;
    return static_cast<TlsHandshakeMessage *>(m_handshakeQueue.removeRefAt(0));
}

TlsServerHello *TlsProtocol::dequeueServerHello()
{
    return static_cast<TlsServerHello *>(dequeueType(kTlsHsServerHello));
}

TlsClientHello *TlsProtocol::dequeueClientHello()
{
    return static_cast<TlsClientHello *>(dequeueType(kTlsHsClientHello));
}

TlsCertificates *TlsProtocol::dequeueCertificate()
{
    return static_cast<TlsCertificates *>(dequeueType(kTlsHsCertificate));
}

TlsServerKeyExchange *TlsProtocol::dequeueServerKeyExchange()
{
    return static_cast<TlsServerKeyExchange *>(dequeueType(kTlsHsServerKeyExchange));
}

TlsCertificateRequest *TlsProtocol::dequeueCertificateRequest()
{
    return static_cast<TlsCertificateRequest *>(dequeueType(kTlsHsCertificateRequest));
}

TlsFinished *TlsProtocol::dequeueFinished() { return static_cast<TlsFinished *>(dequeueType(kTlsHsFinished)); }

TlsClientKeyExchange *TlsProtocol::dequeueClientKeyExchange()
{
    return static_cast<TlsClientKeyExchange *>(dequeueType(kTlsHsClientKeyExchange));
}

TlsHandshakeMessage *TlsProtocol::dequeueCertificateVerify() { return dequeueType(kTlsHsCertificateVerify); }

TlsHandshakeMessage *TlsProtocol::dequeueAny(LogBase &log)
{
    TlsProtocolLock lock(*this);
    TlsHandshakeMessage *m = headOf(m_handshakeQueue);
    if (!m)
        return nullptr;
    TlsHandshakeMessage::logType("DequeuedMessageType", m->m_type, log);
    return static_cast<TlsHandshakeMessage *>(m_handshakeQueue.removeRefAt(0));
}

void TlsProtocol::logHandshakeQueue(LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "handshakeQueue");
    for (int32_t i = 0; i < m_handshakeQueue.getSize(); ++i) {
        auto *m = static_cast<TlsHandshakeMessage *>(m_handshakeQueue.refAt(i));
        if (m)
            TlsHandshakeMessage::logType("MessageType", m->m_type, log);
    }
}

void TlsProtocol::clearHandshakeQueue()
{
    // Moved out under the lock, released outside it.
    ExtPtrArrayRc taken;
    {
        TlsProtocolLock lock(*this);
        m_handshakeQueue.moveAllTo(taken);
    }
    taken.removeAllRefs();
}
