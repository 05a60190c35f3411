// The stand-in's provider contexts: acquiring on a key container of
// platform/cryptoapi (or on none, for verify-only contexts), the provider
// parameters and listings, and the handle bookkeeping of every object.
#include "pki/capi/CapiFail.h"
#include "pki/capi/StandInAdvapi.h"

#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "pki/capi/CapiSizing.h"
#include "platform/cryptoapi/KeyContainerStore.h"
#include "platform/win32/LastError.h"
#include "platform/win32/PathTranslate.h"

namespace capi {

namespace ks = cryptoapi::keystore;

namespace {

BOOL giveText(const std::string &text, BYTE *data, DWORD *len)
{
    return giveSized(text.c_str(), DWORD(text.size() + 1), data, len);
}

// The container a context without a name opens: the user's login name, as CryptoAPI does.
std::string defaultContainerName()
{
    char buf[1024];
    passwd pw{}, *found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "default";
}

ks::KeyKind kindOfSpec(DWORD keySpec) { return keySpec == AT_SIGNATURE ? ks::KeyKind::Signature : ks::KeyKind::Exchange; }

constexpr DWORD kKnownFlags = CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET | CRYPT_MACHINE_KEYSET |
                              CRYPT_SILENT;

} // namespace

template <class T> std::shared_ptr<T> StandInAdvapi::live(uintptr_t handle, DWORD error)
{
    std::shared_ptr<T> object = HandleTable::shared().find<T>(handle);
    if (!object)
        win32::SetLastError(error);
    return object;
}

template <class T> uintptr_t StandInAdvapi::adopt(std::shared_ptr<T> object)
{
    const uintptr_t handle = HandleTable::shared().add(T::kHandleKind, std::move(object));
    if (!handle)
        win32::SetLastError(win32::ERROR_NOT_ENOUGH_MEMORY_CODE);
    return handle;
}

template <class T> BOOL StandInAdvapi::drop(uintptr_t handle, DWORD error)
{
    return HandleTable::shared().release(handle, T::kHandleKind) ? TRUE : fail(error);
}

template std::shared_ptr<CapiKey> StandInAdvapi::live<CapiKey>(uintptr_t, DWORD);
template std::shared_ptr<CapiHash> StandInAdvapi::live<CapiHash>(uintptr_t, DWORD);
template std::shared_ptr<CapiProv> StandInAdvapi::live<CapiProv>(uintptr_t, DWORD);
template uintptr_t StandInAdvapi::adopt<CapiKey>(std::shared_ptr<CapiKey>);
template uintptr_t StandInAdvapi::adopt<CapiHash>(std::shared_ptr<CapiHash>);
template BOOL StandInAdvapi::drop<CapiKey>(uintptr_t, DWORD);
template BOOL StandInAdvapi::drop<CapiHash>(uintptr_t, DWORD);

BOOL StandInAdvapi::acquireContext(HCRYPTPROV *prov, const char *container, const char *provider, DWORD type,
                                   DWORD flags)
{
    if (!prov)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    *prov = 0;
    if (flags & ~kKnownFlags)
        return fail(NTE_BAD_FLAGS);
    const ProviderEntry *entry = provider ? findProvider(provider) : defaultProvider(type);
    // A type no installed provider has (GOST among them) is not defined at all.
    if (!entry)
        return fail(provider && defaultProvider(type) ? NTE_KEYSET_NOT_DEF : NTE_PROV_TYPE_NOT_DEF);
    if (entry->type != type)
        return fail(NTE_PROV_TYPE_NO_MATCH);
    auto p = std::make_shared<CapiProv>();
    p->provider = entry;
    p->machine = (flags & CRYPT_MACHINE_KEYSET) != 0;
    if ((flags & CRYPT_VERIFYCONTEXT) == CRYPT_VERIFYCONTEXT) {
        if (flags & (CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET))
            return fail(NTE_BAD_FLAGS);
        p->verify = true;
        *prov = adopt(std::move(p));
        return *prov != 0;
    }
    p->container = container && *container ? container : defaultContainerName();
    if (flags & CRYPT_DELETEKEYSET) {
        const uint32_t st = ks::deleteContainer(p->machine, p->container);
        return st ? fail(st) : TRUE;
    }
    const uint32_t st = (flags & CRYPT_NEWKEYSET) ? ks::createContainer(p->machine, p->container)
                        : ks::containerExists(p->machine, p->container) ? 0
                                                                         : ks::NTE_BAD_KEYSET_CODE;
    if (st)
        return fail(st);
    *prov = adopt(std::move(p));
    return *prov != 0;
}

BOOL StandInAdvapi::releaseContext(HCRYPTPROV prov, DWORD flags)
{
    if (flags)
        return fail(NTE_BAD_FLAGS);
    return drop<CapiProv>(prov, NTE_BAD_UID);
}

BOOL StandInAdvapi::getProvParam(HCRYPTPROV prov, DWORD param, BYTE *data, DWORD *len, DWORD flags)
{
    const std::shared_ptr<CapiProv> p = live<CapiProv>(prov, NTE_BAD_UID);
    if (!p)
        return FALSE;
    const bool first = (flags & CRYPT_FIRST) != 0;
    switch (param) {
    case PP_NAME:
        return giveText(p->provider->name, data, len);
    case PP_CONTAINER:
        return giveText(p->container, data, len);
    case PP_IMPTYPE: {
        const DWORD v = CRYPT_IMPL_SOFTWARE;
        return giveSized(&v, 4, data, len);
    }
    case PP_VERSION: {
        const DWORD v = 0x0200;
        return giveSized(&v, 4, data, len);
    }
    case PP_ENUMALGS: {
        if (first)
            p->nextAlg = 0;
        if (p->nextAlg >= p->provider->algCount)
            return fail(ERROR_NO_MORE_ITEMS_CODE);
        const AlgEntry &a = p->provider->algs[p->nextAlg];
        BYTE record[32] = {};
        const DWORD nameLen = DWORD(std::strlen(a.name) + 1);
        std::memcpy(record, &a.algId, 4);
        std::memcpy(record + 4, &a.defaultBits, 4);
        std::memcpy(record + 8, &nameLen, 4);
        std::memcpy(record + 12, a.name, nameLen);
        const BOOL ok = giveSized(record, sizeof record, data, len);
        if (ok && data)
            ++p->nextAlg;
        return ok;
    }
    case PP_ENUMCONTAINERS: {
        if (first)
            p->nextContainer = 0;
        const auto names = ks::listContainers((flags & CRYPT_MACHINE_KEYSET) != 0);
        if (p->nextContainer >= names.size())
            return fail(ERROR_NO_MORE_ITEMS_CODE);
        const BOOL ok = giveText(names[p->nextContainer], data, len);
        if (ok && data)
            ++p->nextContainer;
        return ok;
    }
    default:
        return fail(NTE_BAD_TYPE);
    }
}

BOOL StandInAdvapi::enumProviders(DWORD index, DWORD *type, char *name, DWORD *len)
{
    const ProviderEntry *entry = installedProvider(index);
    if (!entry)
        return fail(ERROR_NO_MORE_ITEMS_CODE);
    if (type)
        *type = entry->type;
    return giveText(entry->name, reinterpret_cast<BYTE *>(name), len);
}

void StandInAdvapi::sleepMs(uint32_t ms) { PsdkWin32::sleepMs(ms); }

std::shared_ptr<rsa_key> StandInAdvapi::keyPair(CapiProv &p, DWORD keySpec, bool *exportable)
{
    if (p.verify) {
        auto it = p.ephemeral.find(keySpec);
        if (it == p.ephemeral.end()) {
            win32::SetLastError(NTE_NO_KEY);
            return nullptr;
        }
        if (exportable)
            *exportable = true;
        return it->second;
    }
    ks::StoredKey stored;
    if (uint32_t st = ks::readKey(p.machine, p.container, kindOfSpec(keySpec), stored)) {
        win32::SetLastError(st);
        return nullptr;
    }
    DataBuffer der;
    der.setSecure(true);
    der.append(stored.der.data(), uint32_t(stored.der.size()));
    std::fill(stored.der.begin(), stored.der.end(), '\0');
    auto rsa = std::make_shared<rsa_key>();
    LogNull quiet;
    if (!rsa->loadRsaDer(der, quiet) || !rsa->isPrivate()) {
        win32::SetLastError(NTE_BAD_KEY);
        return nullptr;
    }
    if (exportable)
        *exportable = stored.exportable;
    return rsa;
}

std::shared_ptr<rsa_key> StandInAdvapi::keyOfContext(HCRYPTPROV prov, DWORD keySpec)
{
    const std::shared_ptr<CapiProv> p = live<CapiProv>(prov, NTE_BAD_UID);
    return p ? keyPair(*p, keySpec, nullptr) : nullptr;
}

BOOL StandInAdvapi::storeKeyPair(CapiProv &p, DWORD keySpec, const std::shared_ptr<rsa_key> &rsa, bool exportable)
{
    if (p.verify) {
        p.ephemeral[keySpec] = rsa;
        return TRUE;
    }
    DataBuffer der;
    der.setSecure(true);
    LogNull quiet;
    if (!rsa->toPkcs8Der(der, quiet))
        return fail(NTE_BAD_KEY);
    ks::StoredKey stored{std::string(reinterpret_cast<const char *>(der.getData()), der.getSize()), exportable};
    const uint32_t st = ks::writeKey(p.machine, p.container, kindOfSpec(keySpec), stored);
    std::fill(stored.der.begin(), stored.der.end(), '\0');
    return st ? fail(st) : TRUE;
}

namespace {
AdvapiBackend *g_backend = nullptr;
}

AdvapiBackend &standInAdvapi()
{
    static StandInAdvapi instance;
    return instance;
}

AdvapiBackend &advapi() { return g_backend ? *g_backend : standInAdvapi(); }

AdvapiBackend *setAdvapiBackend(AdvapiBackend *backend)
{
    AdvapiBackend *old = g_backend;
    g_backend = backend;
    return old;
}

BOOL CryptAcquireContextW(HCRYPTPROV *prov, const wchar_t *container, const wchar_t *provider, DWORD type,
                          DWORD flags)
{
    const std::string c = container ? win32::utf8FromWide(container) : std::string();
    const std::string p = provider ? win32::utf8FromWide(provider) : std::string();
    return CryptAcquireContextA(prov, container ? c.c_str() : nullptr, provider ? p.c_str() : nullptr, type, flags);
}

} // namespace capi
