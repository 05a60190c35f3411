// The key-exchange messages and the Finished: the server's signed
// parameters, the client's exchange data and the verify data, with the wire
// forms the engine writes from them.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "net/tls/TlsHandshakeMessage.h"

class LogBase;

// The encodings of the ClientKeyExchange body.
enum : int32_t {
    kTlsKeyExchangeRsa = 1,
    kTlsKeyExchangeDh = 2,
    kTlsKeyExchangeEcdh = 3,
};

class TlsServerKeyExchange : public TlsHandshakeMessage {
public:
    TlsServerKeyExchange() : TlsHandshakeMessage(kTlsHsServerKeyExchange) {}
    static TlsServerKeyExchange *createNew();

    // The TLS 1.2 SignatureAndHashAlgorithm, 0 when absent.
    int32_t m_hashAlg = 0;
    int32_t m_sigAlg = 0;
    // The parameters exactly as on the wire: what the signature covers.
    DataBuffer m_serverParams;
    DataBuffer m_dhP;
    DataBuffer m_dhG;
    DataBuffer m_dhYs;
    DataBuffer m_signature;
    int32_t m_ecdhe = 0;
    int32_t m_ecPointLen = 0;
    unsigned char m_ecPoint[256] = {};
    int32_t m_namedCurve = 0;
};

class TlsClientKeyExchange : public TlsHandshakeMessage {
public:
    TlsClientKeyExchange() : TlsHandshakeMessage(kTlsHsClientKeyExchange) {}
    static TlsClientKeyExchange *createNew();

    // Appends the whole message. SSL 3.0 sends the exchange data bare; TLS
    // prefixes one length byte for ECDH and two for the other kinds.
    bool serialize(int32_t minor, int32_t kind, DataBuffer &out) const;

    // The encrypted pre-master secret, the DH public value or the EC point, without a length prefix.
    DataBuffer m_exchangeData;
};

class TlsFinished : public TlsHandshakeMessage {
public:
    static constexpr uint32_t kMaxVerifyData = 36;

    TlsFinished() : TlsHandshakeMessage(kTlsHsFinished) {}
    static TlsFinished *createNew();

    // Keeps received or computed verify data: 12 bytes in TLS, 36 in SSL 3.0.
    bool setVerifyData(const unsigned char *data, uint32_t len, LogBase &log);
    bool serialize(DataBuffer &out) const;

    unsigned char m_verifyData[kMaxVerifyData] = {};
    int32_t m_verifyDataLen = 0;
};
