// The base of the handshake message objects, the handshake types and the
// names the engine logs for them. A plain message carries only its type and
// stands in the queue for messages whose content the engine does not keep.
#pragma once

#include <cstdint>
#include <new>

#include "core/objects/RefCountedObject.h"

class LogBase;

enum : int32_t {
    kTlsHsHelloRequest = 0,
    kTlsHsClientHello = 1,
    kTlsHsServerHello = 2,
    kTlsHsNewSessionTicket = 4,
    kTlsHsCertificate = 11,
    kTlsHsServerKeyExchange = 12,
    kTlsHsCertificateRequest = 13,
    kTlsHsServerHelloDone = 14,
    kTlsHsCertificateVerify = 15,
    kTlsHsClientKeyExchange = 16,
    kTlsHsFinished = 20,
    kTlsHsCertificateUrl = 21,
    kTlsHsCertificateStatus = 22,
};

// The largest handshake message the engine buffers; a longer one is refused before it is kept.
constexpr uint32_t kTlsMaxHandshakeMessage = 256 * 1024;

class TlsHandshakeMessage : public RefCountedObject {
public:
    explicit TlsHandshakeMessage(int32_t type = 0) : m_type(type) {}
    ~TlsHandshakeMessage() override = default;

    // A new plain message of type 0 holding one reference for the caller, or null.
    static TlsHandshakeMessage *createNew();

    // The name of a handshake type, or null for a type the engine does not know.
    static const char *typeName(int32_t type);
    // Logs the type's name under tag; an unknown type logs an error and the type as hex.
    static void logType(const char *tag, int32_t type, LogBase &log);

    int32_t m_type;
};

// A new message of a class holding one reference for the caller, or null when memory runs out.
template <class T> T *tlsCreateHeld()
{
    T *m = new (std::nothrow) T();
    if (m)
        m->addRef();
    return m;
}

// The 4-byte handshake header: type and 24-bit big-endian body length.
class DataBuffer;
bool tlsAppendHandshakeHeader(int32_t type, uint32_t bodyLen, DataBuffer &out);
