// The stand-in behind the advapi32 calls: the objects its handles name and
// the backend class. Handles are ids of the shared handle table, so a stale
// or made-up handle is refused rather than followed.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "crypto/rsa/RsaKey.h"
#include "pki/capi/Advapi32.h"
#include "pki/capi/CapiProviders.h"
#include "pki/capi/HandleTable.h"

namespace capi {

struct CapiProv {
    static constexpr HandleKind kHandleKind = HandleKind::Provider;
    const ProviderEntry *provider = nullptr;
    std::string container; // empty for a verify-only context
    bool machine = false;
    bool verify = false;
    size_t nextAlg = 0;
    size_t nextContainer = 0;
    // A verify-only context keeps the key pairs imported into it here; a
    // container keeps them in its folder.
    std::map<DWORD, std::shared_ptr<rsa_key>> ephemeral;
};

struct CapiKey {
    static constexpr HandleKind kHandleKind = HandleKind::Key;
    ALG_ID alg = 0;
    bool exportable = false;
    std::shared_ptr<rsa_key> rsa; // RSA keys
    std::string secret;           // RC4 session keys
};

struct CapiHash {
    static constexpr HandleKind kHandleKind = HandleKind::Hash;
    // The context's handle, not the context: a hash outliving its context
    // must not reach whatever context came after it.
    HCRYPTPROV prov = 0;
    ALG_ID alg = 0;
    std::string data;  // bytes hashed so far (SHA-1)
    std::string value; // set with HP_HASHVAL, or the digest once taken
    bool finished = false;
};

class StandInAdvapi : public AdvapiBackend {
public:
    BOOL acquireContext(HCRYPTPROV *prov, const char *container, const char *provider, DWORD type,
                        DWORD flags) override;
    BOOL releaseContext(HCRYPTPROV prov, DWORD flags) override;
    BOOL getProvParam(HCRYPTPROV prov, DWORD param, BYTE *data, DWORD *len, DWORD flags) override;
    BOOL enumProviders(DWORD index, DWORD *type, char *name, DWORD *len) override;
    BOOL genKey(HCRYPTPROV prov, ALG_ID alg, DWORD flags, HCRYPTKEY *key) override;
    BOOL getUserKey(HCRYPTPROV prov, DWORD keySpec, HCRYPTKEY *key) override;
    BOOL destroyKey(HCRYPTKEY key) override;
    BOOL exportKey(HCRYPTKEY key, HCRYPTKEY expKey, DWORD blobType, DWORD flags, BYTE *data, DWORD *len) override;
    BOOL importKey(HCRYPTPROV prov, const BYTE *data, DWORD len, HCRYPTKEY pubKey, DWORD flags,
                   HCRYPTKEY *key) override;
    BOOL createHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH *hash) override;
    BOOL hashData(HCRYPTHASH hash, const BYTE *data, DWORD len, DWORD flags) override;
    BOOL setHashParam(HCRYPTHASH hash, DWORD param, const BYTE *data, DWORD flags) override;
    BOOL deriveKey(HCRYPTPROV prov, ALG_ID alg, HCRYPTHASH hash, DWORD flags, HCRYPTKEY *key) override;
    BOOL signHash(HCRYPTHASH hash, DWORD keySpec, DWORD flags, BYTE *sig, DWORD *len) override;
    BOOL destroyHash(HCRYPTHASH hash) override;
    void sleepMs(uint32_t ms) override;

    // The key pair of a spec: the context's own (verify-only) or the container's.
    // Null with the last error set when there is none.
    std::shared_ptr<rsa_key> keyPair(CapiProv &p, DWORD keySpec, bool *exportable);
    // The same for a context handle (the message calls decrypt inside the stand-in).
    std::shared_ptr<rsa_key> keyOfContext(HCRYPTPROV prov, DWORD keySpec);

private:
    // The object of a live handle, or null with the last error set.
    template <class T> std::shared_ptr<T> live(uintptr_t handle, DWORD error);
    // A handle for a new object; 0 with the last error set when none is left.
    template <class T> uintptr_t adopt(std::shared_ptr<T> object);
    template <class T> BOOL drop(uintptr_t handle, DWORD error);
    BOOL storeKeyPair(CapiProv &p, DWORD keySpec, const std::shared_ptr<rsa_key> &rsa, bool exportable);
};

} // namespace capi
