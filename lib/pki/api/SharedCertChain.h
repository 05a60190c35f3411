// A certificate chain shared by the TLS connections that present it: it
// forwards to the chain under its own lock (holder first, then chain).
#pragma once

#include <cstdint>

#include "core/objects/RefCountedObject.h"

class Certificate;
class ClsCertChain;
class DataBuffer;
class LogBase;

class SharedCertChain : public RefCountedObject {
public:
    ~SharedCertChain() override;
    SharedCertChain(const SharedCertChain &) = delete;
    SharedCertChain &operator=(const SharedCertChain &) = delete;

    // Takes over the caller's reference to chain; the result carries one reference.
    static SharedCertChain *create(ClsCertChain *chain);

    int32_t getNumCerts();
    bool getCertBinary(int32_t index, DataBuffer &out, LogBase &log);
    Certificate *getCertificate(int32_t index, LogBase &log);
    // The key of the certificate at index into der (secure). A key held by a
    // key container that refuses export leaves der empty, sets notExportable
    // and, when certOut is given, hands out the certificate to sign through
    // the container (true); otherwise false without a key.
    bool getPrivateKey(int32_t index, DataBuffer &der, Certificate **certOut, bool &notExportable, LogBase &log);
    void logCertChain(LogBase &log);

private:
    SharedCertChain() = default;
    ClsCertChain *m_chain = nullptr;
};
