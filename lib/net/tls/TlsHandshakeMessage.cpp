#include "net/tls/TlsHandshakeMessage.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"

TlsHandshakeMessage *TlsHandshakeMessage::createNew() { return tlsCreateHeld<TlsHandshakeMessage>(); }

const char *TlsHandshakeMessage::typeName(int32_t type)
{
    switch (type) {
    case kTlsHsHelloRequest: return "HelloRequest";
    case kTlsHsClientHello: return "ClientHello";
    case kTlsHsServerHello: return "ServerHello";
    case kTlsHsCertificate: return "Certificate";
    case kTlsHsServerKeyExchange: return "ServerKeyExchange";
    case kTlsHsCertificateRequest: return "CertificateRequest";
    case kTlsHsServerHelloDone: return "ServerHelloDone";
    case kTlsHsCertificateVerify: return "CertificateVerify";
    case kTlsHsClientKeyExchange: return "ClientKeyExchange";
    case kTlsHsFinished: return "HandshakeFinished";
    case kTlsHsCertificateUrl: return "CertificateUrl";
    case kTlsHsCertificateStatus: return "CertificateStatus";
    default: return nullptr;
    }
}

void TlsHandshakeMessage::logType(const char *tag, int32_t type, LogBase &log)
{
    if (const char *name = typeName(type)) {
        log.logData(tag, name);
        return;
    }
    log.logError("Invalid code for handshake message.");
    log.logDataHex32("code", uint32_t(type));
}

bool tlsAppendHandshakeHeader(int32_t type, uint32_t bodyLen, DataBuffer &out)
{
    const unsigned char head[4] = {uint8_t(type), uint8_t(bodyLen >> 16), uint8_t(bodyLen >> 8), uint8_t(bodyLen)};
    return out.append(head, 4);
}
