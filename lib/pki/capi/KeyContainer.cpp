// Creating, opening and deleting key containers, and their key pairs.
#include "pki/capi/KeyContainer.h"

#include <cstdio>
#include <new>

#include "core/log/LogBase.h"
#include "pki/capi/MsCertificate.h"
#include "platform/win32/LastError.h"

using namespace capi;

namespace {

// The container's default provider of PROV_RSA_FULL.
BOOL acquireOn(HCRYPTPROV *h, const char *name, DWORD flags)
{
    return CryptAcquireContextA(h, name, nullptr, PROV_RSA_FULL, flags);
}

DWORD specOf(bool exchange) { return exchange ? AT_KEYEXCHANGE : AT_SIGNATURE; }

} // namespace

KeyContainer::~KeyContainer()
{
    if (m_signatureKey)
        CryptDestroyKey(m_signatureKey);
    if (m_exchangeKey)
        CryptDestroyKey(m_exchangeKey);
    if (m_hProv)
        CryptReleaseContext(m_hProv, 0);
}

void KeyContainer::setOpened(const char *name, bool machineKeyset, bool privateAccess)
{
    m_containerName.setString(name ? name : "");
    m_machineKeyset = machineKeyset;
    m_privateAccess = privateAccess;
}

KeyContainer *KeyContainer::createKeyContainer(const char *name, bool machineKeyset, LogBase &log)
{
    KeyContainer *kc = new (std::nothrow) KeyContainer();
    if (!kc)
        return nullptr;
    LogContextExitor ctx(log, "createKeyContainer");
    const DWORD machine = machineKeyset ? CRYPT_MACHINE_KEYSET : 0;
    if (acquireOn(&kc->m_hProv, name, CRYPT_NEWKEYSET | CRYPT_SILENT | machine)) {
        kc->setOpened(name, machineKeyset, true);
        return kc;
    }
    const uint32_t firstError = win32::GetLastError();
    if (firstError == NTE_EXISTS) {
        // Open the existing container in the key set that was asked for.
        if (acquireOn(&kc->m_hProv, name, CRYPT_SILENT | machine)) {
            kc->setOpened(name, machineKeyset, true);
            return kc;
        }
        log.logError("Failed to aquire cryptographic context..");
    } else {
        log.logError("Failed to aquire cryptographic context");
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", firstError);
    log.logData("lastError", code);
    log.logData("lastErrorDescrip", win32::win32ErrorText(firstError));
    delete kc;
    return nullptr;
}

KeyContainer *KeyContainer::openKeyContainer(const char *name, bool privateAccess, bool machineKeyset)
{
    KeyContainer *kc = new (std::nothrow) KeyContainer();
    if (!kc)
        return nullptr;
    const DWORD flags =
        CRYPT_SILENT | (machineKeyset ? CRYPT_MACHINE_KEYSET : 0) | (privateAccess ? 0 : CRYPT_VERIFYCONTEXT);
    if (!acquireOn(&kc->m_hProv, name, flags)) {
        delete kc;
        return nullptr;
    }
    kc->setOpened(name, machineKeyset, privateAccess);
    return kc;
}

bool KeyContainer::deleteKeyContainer(const char *name, bool machineKeyset)
{
    HCRYPTPROV h = 0;
    return acquireOn(&h, name, CRYPT_DELETEKEYSET | CRYPT_SILENT | (machineKeyset ? CRYPT_MACHINE_KEYSET : 0));
}

void KeyContainer::replaceKey(bool exchange, HCRYPTKEY key)
{
    HCRYPTKEY &held = slot(exchange);
    if (held)
        CryptDestroyKey(held);
    held = key;
}

bool KeyContainer::generateKey(bool exchange, uint32_t bits, LogBase &log)
{
    replaceKey(exchange, 0);
    HCRYPTKEY key = 0;
    if (!CryptGenKey(m_hProv, specOf(exchange), (bits << 16) | CRYPT_EXPORTABLE, &key)) {
        log.logLastWindowsError();
        log.logError(exchange ? "Failed to generate key-exchange key pair" : "Failed to generate signature key pair");
        log.logDataLong("keyLength", int32_t(bits));
        return false;
    }
    replaceKey(exchange, key);
    return true;
}

bool KeyContainer::getKey(bool exchange, LogBase &log)
{
    replaceKey(exchange, 0);
    HCRYPTKEY key = 0;
    if (!CryptGetUserKey(m_hProv, specOf(exchange), &key)) {
        log.logLastWindowsError();
        log.logError(exchange ? "CryptGetUserKey(AT_KEYEXCHANGE) failed." : "CryptGetUserKey(AT_SIGNATURE) failed.");
        return false;
    }
    replaceKey(exchange, key);
    return true;
}

KeyContainer *KeyContainer::openCertKeyContainer(MsCertificate &msCert, LogBase &log)
{
    LogContextExitor ctx(log, "openCertKeyContainer");
    KeyContainer *kc = new (std::nothrow) KeyContainer();
    if (!kc)
        return nullptr;
    DWORD spec = 0;
    if (!msCert.acquirePrivateKey(&kc->m_hProv, &spec, log)) {
        if (log.m_verboseLogging)
            log.logInfo("Unable to acquire private key.");
        delete kc;
        return nullptr;
    }
    if (log.m_verboseLogging)
        log.logInfo("Acquired private key info. (this is not the same as exporting the private key)");
    bool machine = false;
    StringBuffer name;
    msCert.getMachineKeyset(machine, log);
    msCert.getKeyContainerName(name, log);
    kc->setOpened(name.getString(), machine, true);
    return kc;
}
