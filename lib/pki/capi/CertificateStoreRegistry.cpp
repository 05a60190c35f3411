// Registry-provider stores: a key path opened (or made) under the local
// machine or the current user, and the store on that key. The library's own
// store is one of them.
#include "core/log/LogBase.h"
#include "os/ZdRegistry.h"
#include "pki/capi/CertificateStore.h"
#include "pki/capi/Crypt32.h"

using namespace capi;

namespace {

constexpr const char *kLibraryStorePath = "Software/Zandrel/SystemCertificates";

} // namespace

CertificateStore *CertificateStore::openRegistry(bool machine, const char *keyPath, bool readOnly, bool create,
                                                 LogBase &log)
{
    const win32::HKEY root = machine ? win32::HKEY_LOCAL_MACHINE : win32::HKEY_CURRENT_USER;
    // A missing key is no error worth a message.
    win32::HKEY key = create ? ZD_Registry::createKeyPath(root, keyPath, readOnly, &log)
                             : ZD_Registry::openKeyPath(root, keyPath, readOnly, nullptr);
    if (!key)
        return nullptr;
    CertificateStore *s =
        adopt(CertOpenStore(CERT_STORE_PROV_REG, 0, 0, readOnly ? CERT_STORE_READONLY_FLAG : 0, key), log);
    ZD_Registry::closeKey(key);
    if (s && !(create && machine)) {
        s->m_isSystemStore = true;
        s->m_hiveName.setString(machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
    }
    return s;
}

CertificateStore *CertificateStore::openMachineRegistryStore(const char *keyPath, bool readOnly, LogBase &log)
{
    return openRegistry(true, keyPath, readOnly, false, log);
}

CertificateStore *CertificateStore::openUserRegistryStore(const char *keyPath, bool readOnly, LogBase &log)
{
    return openRegistry(false, keyPath, readOnly, false, log);
}

CertificateStore *CertificateStore::openOrCreateMachineRegistryStore(const char *keyPath, LogBase &log)
{
    if (CertificateStore *s = openMachineRegistryStore(keyPath, false, log))
        return s;
    return openRegistry(true, keyPath, false, true, log);
}

CertificateStore *CertificateStore::openOrCreateUserRegistryStore(const char *keyPath, LogBase &log)
{
    if (CertificateStore *s = openUserRegistryStore(keyPath, false, log))
        return s;
    return openRegistry(false, keyPath, false, true, log);
}

CertificateStore *CertificateStore::openOrCreateLibraryStore(LogBase &log)
{
    return openOrCreateMachineRegistryStore(kLibraryStorePath, log);
}

CertificateStore *CertificateStore::openLibraryStore(bool readOnly, LogBase &log)
{
    if (CertificateStore *s = openMachineRegistryStore(kLibraryStorePath, readOnly, log))
        return s;
    return readOnly ? nullptr : openOrCreateMachineRegistryStore(kLibraryStorePath, log);
}
