// What the parsers of received handshake messages share: a held reference
// that is released unless handed on, the queueing of a parsed message, and
// the refusal that logs and names the alert to send.
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"

template <class T> class Held {
public:
    explicit Held(T *m) : m_m(m) {}
    ~Held()
    {
        if (m_m)
            m_m->release();
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    T *operator->() const { return m_m; }
    T *get() const { return m_m; }
    T *take()
    {
        T *m = m_m;
        m_m = nullptr;
        return m;
    }

private:
    T *m_m;
};

// Hands a parsed message to the queue; only running out of memory can fail here.
inline bool queueParsed(TlsProtocol &p, TlsHandshakeMessage *m, int32_t &alert)
{
    alert = kTlsAlertNone;
    if (p.queueMessage(m))
        return true;
    alert = kTlsAlertInternalError;
    return false;
}

inline bool refuse(const char *error, int32_t alertToSend, int32_t &alert, LogBase &log)
{
    log.logError(error);
    alert = alertToSend;
    return false;
}
