/*
 * Reports received hello extensions to the log, creates the two hello objects, and searches a
 * client's suite list for a given pair of bytes.
 */
#include "net/tls/TlsHelloMessages.h"

#include "core/log/LogBase.h"

namespace {

const char *helloExtensionName(uint32_t type)
{
    switch (type) {
    case 0: return "server_name";
    case 5: return "status_request";
    case 10: return "elliptic_curves";
    case 11: return "ec_point_formats";
    case 13: return "signature_algorithms";
    case 35: return "SessionTicket";
    case 13172: return "next_protocol_negotiation";
    case 65281: return "renegotiation_info";
    default: return nullptr;
    }
}

} // namespace

void logHelloExtension(uint32_t type, uint32_t len, LogBase &log)
{
    if (const char *name = helloExtensionName(type))
        log.logData("HelloExtension", name);
    else
        log.logDataUint32("HelloExtension", type);
    log.logDataUint32("HelloExtensionLen", len);
}

TlsClientHello *TlsClientHello::createNew() { return tlsCreateHeld<TlsClientHello>(); }
TlsServerHello *TlsServerHello::createNew() { return tlsCreateHeld<TlsServerHello>(); }

bool TlsClientHello::offersSuite(unsigned char hi, unsigned char lo) const
{
    const unsigned char *s = m_cipherSuites.getData();
    // Suites are compared as byte pairs, and the bound on i + 1 leaves out an odd last byte: with
    // 5 bytes, only offsets 0 and 2 are tested. A null list offers nothing.
    for (uint32_t i = 0; s && i + 1 < m_cipherSuites.getSize(); i += 2) {
        if (s[i] == hi && s[i + 1] == lo)
            return true;
    }
    return false;
}
