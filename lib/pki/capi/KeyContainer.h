// One CryptoAPI key container: its provider context (PROV_RSA_FULL's default
// provider) and its exchange and signature key handles, owned and replaced,
// never accumulated. Destroying the object releases its context too; only
// deleteKeyContainer removes the container itself.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "pki/capi/Advapi32.h"

class DataBuffer;
class LogBase;
class MsCertificate;
class XString;

class KeyContainer {
public:
    KeyContainer() = default;
    virtual ~KeyContainer();
    KeyContainer(const KeyContainer &) = delete;
    KeyContainer &operator=(const KeyContainer &) = delete;

    // --- Making one (a new object owned by the caller, or null) ---
    static KeyContainer *createKeyContainer(const char *name, bool machineKeyset, LogBase &log);
    static KeyContainer *openKeyContainer(const char *name, bool privateAccess, bool machineKeyset);
    static KeyContainer *openCertKeyContainer(MsCertificate &msCert, LogBase &log);
    static bool deleteKeyContainer(const char *name, bool machineKeyset);

    // --- Key pairs ---
    bool generateExchangeKey(uint32_t bits, LogBase &log) { return generateKey(true, bits, log); }
    bool generateSignatureKey(uint32_t bits, LogBase &log) { return generateKey(false, bits, log); }
    bool getExchangeKey(LogBase &log) { return getKey(true, log); }
    bool getSignatureKey(LogBase &log) { return getKey(false, log); }

    // --- Moving keys in and out ---
    bool kcExportPrivateKeyToDER(bool bExchangeKey, DataBuffer &der, bool &notExportable, LogBase &log);
    bool exportPrivateKeyXml(bool bExchange, XString &xml, bool &notExportable, LogBase &log);
    bool exportPublicKeyDer(bool bExchange, DataBuffer &der, LogBase &log);
    bool importPublicKeyXml(bool bExchange, XString &xml, LogBase &log);
    bool ImportPrivateKeyXml(bool bExchange, XString &xml, LogBase &log);

    capi::HCRYPTPROV getProvider() const { return m_hProv; }
    capi::HCRYPTKEY getExchangeKeyHandle() const { return m_exchangeKey; }
    capi::HCRYPTKEY getSignatureKeyHandle() const { return m_signatureKey; }
    const char *getContainerName() const { return m_containerName.getString(); }
    bool isMachineKeyset() const { return m_machineKeyset; }
    bool hasPrivateAccess() const { return m_privateAccess; }

private:
    bool generateKey(bool exchange, uint32_t bits, LogBase &log);
    bool getKey(bool exchange, LogBase &log);
    capi::HCRYPTKEY &slot(bool exchange) { return exchange ? m_exchangeKey : m_signatureKey; }
    // Destroys the handle held in the slot and keeps the new one there.
    void replaceKey(bool exchange, capi::HCRYPTKEY key);
    void setOpened(const char *name, bool machineKeyset, bool privateAccess);

    capi::HCRYPTKEY m_exchangeKey = 0;
    capi::HCRYPTKEY m_signatureKey = 0;
    capi::HCRYPTPROV m_hProv = 0;
    StringBuffer m_containerName;
    bool m_machineKeyset = false;
    bool m_privateAccess = false;
};
