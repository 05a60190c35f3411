// Certificate stores: memory, system (a folder of the crypto storage, the ROOT
// stores with the CA bundle before it), registry-provider (the folder kept for
// a registry key) and file stores (a PEM bundle written whole through a
// temporary file).
#include <algorithm>
#include <cstring>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/capi/CaBundleCache.h"
#include "pki/capi/CapiFail.h"
#include "pki/capi/CapiObjects.h"
#include "pki/capi/Crypt32.h"
#include "platform/codepages/Base64Codec.h"
#include "platform/cryptoapi/CryptoStorage.h"
#include "platform/registry/Registry.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WholeFile.h"

namespace capi {

namespace {

namespace storage = cryptoapi::storage;

std::string narrow(const void *wide)
{
    XString x;
    if (wide)
        x.appendWideStr(static_cast<const wchar_t *>(wide));
    return x.getUtf8();
}

void adopt(CapiStore &s, CapiCert *c)
{
    c->ctx.hCertStore = s.self;
    s.certs.push_back(c);
}

void loadFolder(CapiStore &s, const std::string &folder)
{
    s.kind = StoreKind::System;
    s.folder = folder;
    for (const storage::StoredCert &sc : storage::loadStoreFolder(s.folder))
        if (CapiCert *c = newCert(reinterpret_cast<const unsigned char *>(sc.der.data()), uint32_t(sc.der.size()))) {
            c->decodeProps(sc.props);
            adopt(s, c);
        }
}

bool loadSystem(CapiStore &s, const std::string &name)
{
    auto folder = storage::systemStoreFolder(s.machine, name);
    if (!folder)
        return fail(win32::ERROR_PATH_NOT_FOUND_CODE);
    XString upper;
    upper.appendUtf8(name.c_str());
    if (upper.equalsIgnoreCaseUtf8("ROOT")) {
        s.bundleStore = sharedCaBundle();
        const std::shared_ptr<CapiStore> shared = s.bundleStore ? storeOf(s.bundleStore) : nullptr;
        if (!shared)
            return fail(win32::ERROR_NOT_ENOUGH_MEMORY_CODE);
        // The shared store never changes once made: no lock is needed to read it.
        s.bundle = shared->certs;
        for (CapiCert *c : s.bundle)
            c->refs.fetch_add(1);
    }
    loadFolder(s, *folder);
    return true;
}

// A registry-provider store: the folder kept for the key; a key opened
// without KEY_SET_VALUE gives a read-only store.
bool loadRegistry(CapiStore &s, win32::HKEY key)
{
    int root = 0;
    std::vector<std::string> path;
    bool writable = false;
    if (!win32::RegKeyLocation(key, root, path, writable))
        return fail(win32::ERROR_INVALID_HANDLE_CODE);
    auto folder = storage::registryStoreFolder(root, path);
    if (!folder)
        return fail(win32::ERROR_PATH_NOT_FOUND_CODE);
    s.readOnly = s.readOnly || !writable;
    loadFolder(s, *folder);
    return true;
}

bool loadFile(CapiStore &s, bool createNew)
{
    std::string text;
    if (!win32::wholefile::readWholeFile(s.filePath, text))
        return createNew || fail(win32::setLastErrorFromErrno());
    for (const std::string &der : storage::pemCertificates(text))
        if (CapiCert *c = newCert(reinterpret_cast<const unsigned char *>(der.data()), uint32_t(der.size())))
            adopt(s, c);
    return true;
}

std::string pemOf(const std::vector<CapiCert *> &certs)
{
    std::string out;
    for (const CapiCert *c : certs) {
        std::string b64(base64codec::encodedSize(c->der.size()), '\0');
        base64codec::encode(reinterpret_cast<const unsigned char *>(c->der.data()), c->der.size(),
                            base64codec::kStandardAlphabet, b64.data());
        out += "-----BEGIN CERTIFICATE-----\r\n";
        for (size_t i = 0; i < b64.size(); i += 64)
            out += b64.substr(i, 64) + "\r\n";
        out += "-----END CERTIFICATE-----\r\n";
    }
    return out;
}

// Every certificate of the store in enumeration order: the bundle first.
CapiCert *at(CapiStore &s, size_t i)
{
    if (i < s.bundle.size())
        return s.bundle[i];
    i -= s.bundle.size();
    return i < s.certs.size() ? s.certs[i] : nullptr;
}

size_t indexOf(CapiStore &s, const CapiCert *c)
{
    for (size_t i = 0;; ++i) {
        CapiCert *x = at(s, i);
        if (!x || x == c)
            return i;
    }
}

// A walk asks for the certificate after the one it was given: starting from
// where the last answer stood keeps the walk linear in the store's size.
size_t indexAfter(CapiStore &s, const CapiCert *previous)
{
    const size_t hint = s.lastEnumerated;
    return (at(s, hint) == previous ? hint : indexOf(s, previous)) + 1;
}

CapiCert *findEqual(CapiStore &s, const std::string &der)
{
    for (CapiCert *c : s.certs)
        if (c->der == der)
            return c;
    return nullptr;
}

int64_t notBefore(const CapiCert &c)
{
    return (int64_t(c.info.NotBefore.dwHighDateTime) << 32) | c.info.NotBefore.dwLowDateTime;
}

// Adds a parsed certificate under the disposition; takes over the reference of c.
BOOL addParsed(CapiStore &s, CapiCert *c, DWORD disposition, PCCERT_CONTEXT *added)
{
    std::unique_lock<std::mutex> guard(s.lock);
    if (s.readOnly) {
        releaseCert(c);
        return fail(ERROR_ACCESS_DENIED_CODE);
    }
    CapiCert *old = findEqual(s, c->der);
    if (old && (disposition == CERT_STORE_ADD_NEW ||
                (disposition == CERT_STORE_ADD_NEWER && notBefore(*old) >= notBefore(*c)))) {
        releaseCert(c);
        return fail(CRYPT_E_EXISTS);
    }
    if (old && disposition == CERT_STORE_ADD_USE_EXISTING) {
        releaseCert(c);
        c = old;
    } else {
        if (old) {
            if (disposition != CERT_STORE_ADD_REPLACE_EXISTING)
                c->props = old->props;
            s.certs.erase(std::find(s.certs.begin(), s.certs.end(), old));
            old->ctx.hCertStore = nullptr;
            releaseCert(old);
        }
        adopt(s, c);
        if (s.kind == StoreKind::System && !persistCert(s, *c))
            return FALSE;
    }
    if (added)
        *added = CertDuplicateCertificateContext(&c->ctx);
    return TRUE;
}

// Every certificate the store loaded carries its handle.
// The bundle's certificates are shared by every ROOT store and name the shared store.
void bind(CapiStore &s)
{
    for (CapiCert *c : s.certs)
        c->ctx.hCertStore = s.self;
}

} // namespace

CapiStore::~CapiStore()
{
    for (CapiCert *c : certs) {
        c->ctx.hCertStore = nullptr;
        releaseCert(c);
    }
    for (CapiCert *c : bundle)
        releaseCert(c);
    if (bundleStore)
        CertCloseStore(bundleStore, 0);
}

std::shared_ptr<CapiStore> storeOf(HCERTSTORE store)
{
    std::shared_ptr<CapiStore> s = HandleTable::shared().find<CapiStore>(reinterpret_cast<uintptr_t>(store));
    if (!s)
        win32::SetLastError(E_INVALIDARG_CODE);
    return s;
}

bool persistCert(CapiStore &store, CapiCert &c)
{
    if (store.kind != StoreKind::System)
        return true;
    storage::StoredCert sc{c.thumbHex, c.der, c.encodeProps()};
    if (int32_t st = storage::writeStoredCert(store.folder, sc))
        return fail(DWORD(st));
    return true;
}

HCERTSTORE CertOpenStore(uintptr_t provider, DWORD, HCRYPTPROV_LEGACY, DWORD flags, const void *para)
{
    std::shared_ptr<CapiStore> s(new (std::nothrow) CapiStore());
    if (!s) {
        win32::SetLastError(win32::ERROR_NOT_ENOUGH_MEMORY_CODE);
        return nullptr;
    }
    s->readOnly = (flags & CERT_STORE_READONLY_FLAG) != 0;
    bool ok = false;
    if (provider == CERT_STORE_PROV_MEMORY) {
        ok = true;
    } else if (provider == CERT_STORE_PROV_SYSTEM_W) {
        const DWORD location = flags & CERT_SYSTEM_STORE_LOCATION_MASK;
        s->machine = location == CERT_SYSTEM_STORE_LOCAL_MACHINE;
        const std::string name = narrow(para);
        ok = (location == CERT_SYSTEM_STORE_CURRENT_USER || s->machine) && !name.empty() ? loadSystem(*s, name)
                                                                                        : fail(E_INVALIDARG_CODE);
    } else if (provider == CERT_STORE_PROV_REG) {
        ok = loadRegistry(*s, static_cast<win32::HKEY>(const_cast<void *>(para)));
    } else if (provider == CERT_STORE_PROV_FILENAME_W) {
        s->kind = StoreKind::File;
        s->filePath = narrow(para);
        ok = !s->filePath.empty() ? loadFile(*s, (flags & CERT_STORE_CREATE_NEW_FLAG) != 0) : fail(E_INVALIDARG_CODE);
    } else {
        ok = fail(ERROR_CALL_NOT_IMPLEMENTED_CODE);
    }
    if (!ok) {
        const DWORD err = win32::GetLastError();
        s.reset();
        win32::SetLastError(err);
        return nullptr;
    }
    const uintptr_t handle = HandleTable::shared().add(HandleKind::Store, s);
    if (!handle) {
        win32::SetLastError(win32::ERROR_NOT_ENOUGH_MEMORY_CODE);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(s->lock);
    s->self = reinterpret_cast<HCERTSTORE>(handle);
    bind(*s);
    return s->self;
}

BOOL CertCloseStore(HCERTSTORE store, DWORD)
{
    if (!store)
        return TRUE;
    return HandleTable::shared().release(reinterpret_cast<uintptr_t>(store), HandleKind::Store)
               ? TRUE
               : fail(E_INVALIDARG_CODE);
}

HCERTSTORE CertDuplicateStore(HCERTSTORE store)
{
    if (!HandleTable::shared().retain(reinterpret_cast<uintptr_t>(store), HandleKind::Store)) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return nullptr;
    }
    return store;
}

PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE handle, PCCERT_CONTEXT previous)
{
    const std::shared_ptr<CapiStore> store = storeOf(handle);
    if (!store) {
        // The previous context is the caller's no more, whatever the answer.
        if (previous)
            CertFreeCertificateContext(previous);
        return nullptr;
    }
    CapiCert *next = nullptr;
    {
        std::lock_guard<std::mutex> guard(store->lock);
        const size_t i = previous ? indexAfter(*store, certOf(previous)) : 0;
        next = at(*store, i);
        if (next) {
            next->refs.fetch_add(1);
            store->lastEnumerated = i;
        }
    }
    if (previous)
        CertFreeCertificateContext(previous);
    if (!next)
        win32::SetLastError(CRYPT_E_NOT_FOUND);
    return next ? &next->ctx : nullptr;
}

PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD, DWORD, DWORD findType, const void *para,
                                          PCCERT_CONTEXT previous)
{
    if (findType != CERT_FIND_ANY && findType != CERT_FIND_ISSUER_OF && findType != CERT_FIND_EXISTING &&
        findType != CERT_FIND_SHA1_HASH) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return nullptr;
    }
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(store, previous); c;
         c = CertEnumCertificatesInStore(store, c)) {
        bool match = true;
        if (findType == CERT_FIND_ISSUER_OF) {
            const CERT_INFO *want = static_cast<PCCERT_CONTEXT>(para)->pCertInfo;
            match = c->pCertInfo->Subject.cbData == want->Issuer.cbData &&
                    std::memcmp(c->pCertInfo->Subject.pbData, want->Issuer.pbData, want->Issuer.cbData) == 0;
        } else if (findType == CERT_FIND_EXISTING) {
            match = certOf(c)->der == certOf(static_cast<PCCERT_CONTEXT>(para))->der;
        } else if (findType == CERT_FIND_SHA1_HASH) {
            const auto *blob = static_cast<const CRYPT_HASH_BLOB *>(para);
            DataBuffer db;
            db.append(blob->pbData, blob->cbData);
            StringBuffer hex;
            db.encodeHexTo(hex);
            match = certOf(c)->thumbHex == hex.getString();
        }
        if (match)
            return c;
    }
    win32::SetLastError(CRYPT_E_NOT_FOUND);
    return nullptr;
}

PCCERT_CONTEXT CertGetSubjectCertificateFromStore(HCERTSTORE store, DWORD, const CERT_INFO *id)
{
    if (!id) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return nullptr;
    }
    auto same = [](const CRYPT_INTEGER_BLOB &a, const CRYPT_INTEGER_BLOB &b) {
        return a.cbData == b.cbData && (a.cbData == 0 || std::memcmp(a.pbData, b.pbData, a.cbData) == 0);
    };
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(store, nullptr); c;
         c = CertEnumCertificatesInStore(store, c))
        if (same(c->pCertInfo->Issuer, id->Issuer) && same(c->pCertInfo->SerialNumber, id->SerialNumber))
            return c;
    win32::SetLastError(CRYPT_E_NOT_FOUND);
    return nullptr;
}

BOOL CertAddEncodedCertificateToStore(HCERTSTORE handle, DWORD, const BYTE *der, DWORD n, DWORD disposition,
                                      PCCERT_CONTEXT *added)
{
    const std::shared_ptr<CapiStore> store = storeOf(handle);
    if (!store)
        return FALSE;
    CapiCert *c = newCert(der, n);
    return c ? addParsed(*store, c, disposition, added) : FALSE;
}

BOOL CertAddCertificateContextToStore(HCERTSTORE handle, PCCERT_CONTEXT ctx, DWORD disposition,
                                      PCCERT_CONTEXT *added)
{
    const std::shared_ptr<CapiStore> store = storeOf(handle);
    if (!store || !ctx)
        return fail(E_INVALIDARG_CODE);
    const CapiCert *from = certOf(ctx);
    CapiCert *c = newCert(reinterpret_cast<const unsigned char *>(from->der.data()), uint32_t(from->der.size()));
    if (!c)
        return FALSE;
    c->props = from->props;
    return addParsed(*store, c, disposition, added);
}

BOOL CertDeleteCertificateFromStore(PCCERT_CONTEXT ctx)
{
    if (!ctx)
        return fail(E_INVALIDARG_CODE);
    CapiCert *c = certOf(ctx);
    const std::shared_ptr<CapiStore> s = ctx->hCertStore ? storeOf(ctx->hCertStore) : nullptr;
    BOOL ok = TRUE;
    if (s) {
        std::lock_guard<std::mutex> guard(s->lock);
        auto it = std::find(s->certs.begin(), s->certs.end(), c);
        if (s->readOnly || it == s->certs.end()) {
            ok = fail(ERROR_ACCESS_DENIED_CODE);
        } else {
            if (s->kind == StoreKind::System) {
                if (int32_t st = storage::removeStoredCert(s->folder, c->thumbHex))
                    ok = fail(DWORD(st));
            }
            if (ok) {
                s->certs.erase(it);
                c->ctx.hCertStore = nullptr;
                releaseCert(c);
            }
        }
    }
    releaseCert(c);
    return ok;
}

BOOL CertSaveStore(HCERTSTORE handle, DWORD, DWORD, DWORD saveTo, const void *para, DWORD)
{
    const std::shared_ptr<CapiStore> store = handle ? storeOf(handle) : nullptr;
    if (!store || saveTo != CERT_STORE_SAVE_TO_FILENAME_W || !para)
        return fail(E_INVALIDARG_CODE);
    std::string pem;
    {
        std::lock_guard<std::mutex> guard(store->lock);
        pem = pemOf(store->certs);
    }
    if (int32_t st = win32::wholefile::replaceFile(narrow(para), pem, 0600))
        return fail(DWORD(st));
    return TRUE;
}

} // namespace capi
