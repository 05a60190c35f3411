// The two hello messages as the engine keeps them: versions, random,
// session id, the suites and compression, and the extensions it reads.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "net/tls/TlsHandshakeMessage.h"

// What both hellos carry.
class TlsHello : public TlsHandshakeMessage {
public:
    explicit TlsHello(int32_t type) : TlsHandshakeMessage(type) {}

    int32_t m_majorVersion = 0;
    int32_t m_minorVersion = 0;
    // 32 bytes.
    DataBuffer m_random;
    // 0 to 32 bytes.
    DataBuffer m_sessionId;
    bool m_statusRequest = false;
    bool m_renegotiationInfo = false;
    // The verify data inside renegotiation_info.
    DataBuffer m_renegotiatedConnection;
    bool m_signatureAlgorithms = false;
    // extended_master_secret (RFC 7627): offered by a client, answered by a server.
    bool m_extendedMasterSecret = false;
};

class TlsClientHello : public TlsHello {
public:
    TlsClientHello() : TlsHello(kTlsHsClientHello) {}
    static TlsClientHello *createNew();

    // The hello offers the suite with these two bytes.
    bool offersSuite(unsigned char hi, unsigned char lo) const;
    // One of the named curves this side implements was listed.
    bool offersSupportedCurve() const { return m_curveP256 || m_curveP384 || m_curveP521 || m_curveSecp256k1; }

    // Two bytes per suite, in the client's order.
    DataBuffer m_cipherSuites;
    DataBuffer m_compressionMethods;
    // The elliptic_curves extension lists secp256r1, secp384r1, secp521r1, secp256k1.
    bool m_curveP256 = false;
    bool m_curveP384 = false;
    bool m_curveP521 = false;
    bool m_curveSecp256k1 = false;
};

class LogBase;

// Appends the whole ClientHello message with its extensions: server_name
// (when sni is not empty), the curves and point formats (ecc), status_request,
// renegotiation_info (empty, or the saved client verify data when
// renegotiating), extended_master_secret when the hello offers it and, for a
// 3.3 hello, signature_algorithms.
bool TlsClientHello_buildMessage(const TlsClientHello &hello, bool renegotiating, const DataBuffer &savedVerifyData,
                                 const StringBuffer &sni, bool ecc, DataBuffer &out, LogBase &log);

// One received hello extension for the verbose log: its name (or type number) and length.
void logHelloExtension(uint32_t type, uint32_t len, LogBase &log);

class TlsServerHello : public TlsHello {
public:
    TlsServerHello() : TlsHello(kTlsHsServerHello) {}
    static TlsServerHello *createNew();

    uint8_t m_suiteHi = 0;
    uint8_t m_suiteLo = 0;
    uint8_t m_compressionMethod = 0;
};
