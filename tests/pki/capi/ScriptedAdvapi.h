// The test double of the advapi32 backend: records every call and fails the
// ones a test scripts with the codes it gives, in order; the rest go on to
// the stand-in. Installed for its lifetime; sleeps are recorded, not slept.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pki/capi/Advapi32.h"
#include "platform/win32/LastError.h"

namespace capitest {

struct AcquireCall {
    std::string container; // "(null)" for none
    std::string provider;
    DWORD type;
    DWORD flags;
};

class ScriptedAdvapi : public capi::AdvapiBackend {
public:
    ScriptedAdvapi() : m_real(capi::standInAdvapi()) { m_previous = capi::setAdvapiBackend(this); }
    ~ScriptedAdvapi() override { capi::setAdvapiBackend(m_previous); }

    // The next calls named "acquire", "gen", "import", "export" or "sign" fail with these codes.
    void failNext(const std::string &call, std::vector<DWORD> codes)
    {
        for (DWORD c : codes)
            m_failures[call].push_back(c);
    }
    // Replaces the installed provider list.
    void installProviders(std::vector<std::pair<std::string, DWORD>> providers)
    {
        m_providers = std::move(providers);
        m_replaceProviders = true;
    }

    std::vector<AcquireCall> acquires;
    std::vector<DWORD> genFlags;
    int imports = 0;
    std::vector<uint32_t> sleeps;
    std::vector<DWORD> signSpecs;

    BOOL acquireContext(capi::HCRYPTPROV *prov, const char *container, const char *provider, DWORD type,
                        DWORD flags) override
    {
        acquires.push_back({container ? container : "(null)", provider ? provider : "(null)", type, flags});
        if (scripted("acquire"))
            return FALSE;
        return m_real.acquireContext(prov, container, provider, type, flags);
    }
    BOOL releaseContext(capi::HCRYPTPROV prov, DWORD flags) override
    {
        return m_real.releaseContext(prov, flags);
    }
    BOOL getProvParam(capi::HCRYPTPROV prov, DWORD param, BYTE *data, DWORD *len,
                      DWORD flags) override
    {
        return m_real.getProvParam(prov, param, data, len, flags);
    }
    BOOL enumProviders(DWORD index, DWORD *type, char *name, DWORD *len) override
    {
        if (!m_replaceProviders)
            return m_real.enumProviders(index, type, name, len);
        if (index >= m_providers.size()) {
            win32::SetLastError(capi::ERROR_NO_MORE_ITEMS_CODE);
            return FALSE;
        }
        const auto &p = m_providers[index];
        *type = p.second;
        if (*len < p.first.size() + 1)
            return FALSE;
        std::copy(p.first.c_str(), p.first.c_str() + p.first.size() + 1, name);
        *len = DWORD(p.first.size() + 1);
        return TRUE;
    }
    BOOL genKey(capi::HCRYPTPROV prov, capi::ALG_ID alg, DWORD flags, capi::HCRYPTKEY *key) override
    {
        genFlags.push_back(flags);
        if (scripted("gen"))
            return FALSE;
        return m_real.genKey(prov, alg, flags, key);
    }
    BOOL getUserKey(capi::HCRYPTPROV prov, DWORD keySpec, capi::HCRYPTKEY *key) override
    {
        return m_real.getUserKey(prov, keySpec, key);
    }
    BOOL destroyKey(capi::HCRYPTKEY key) override { return m_real.destroyKey(key); }
    BOOL exportKey(capi::HCRYPTKEY key, capi::HCRYPTKEY expKey, DWORD blobType, DWORD flags, BYTE *data,
                   DWORD *len) override
    {
        if (scripted("export"))
            return FALSE;
        return m_real.exportKey(key, expKey, blobType, flags, data, len);
    }
    BOOL importKey(capi::HCRYPTPROV prov, const BYTE *data, DWORD len, capi::HCRYPTKEY pubKey,
                   DWORD flags, capi::HCRYPTKEY *key) override
    {
        ++imports;
        if (scripted("import"))
            return FALSE;
        return m_real.importKey(prov, data, len, pubKey, flags, key);
    }
    BOOL createHash(capi::HCRYPTPROV prov, capi::ALG_ID alg, capi::HCRYPTKEY key, DWORD flags,
                    capi::HCRYPTHASH *hash) override
    {
        return m_real.createHash(prov, alg, key, flags, hash);
    }
    BOOL hashData(capi::HCRYPTHASH hash, const BYTE *data, DWORD len, DWORD flags) override
    {
        return m_real.hashData(hash, data, len, flags);
    }
    BOOL setHashParam(capi::HCRYPTHASH hash, DWORD param, const BYTE *data, DWORD flags) override
    {
        return m_real.setHashParam(hash, param, data, flags);
    }
    BOOL deriveKey(capi::HCRYPTPROV prov, capi::ALG_ID alg, capi::HCRYPTHASH hash, DWORD flags,
                   capi::HCRYPTKEY *key) override
    {
        return m_real.deriveKey(prov, alg, hash, flags, key);
    }
    BOOL signHash(capi::HCRYPTHASH hash, DWORD keySpec, DWORD flags, BYTE *sig,
                  DWORD *len) override
    {
        signSpecs.push_back(keySpec);
        if (sig && scripted("sign"))
            return FALSE;
        return m_real.signHash(hash, keySpec, flags, sig, len);
    }
    BOOL destroyHash(capi::HCRYPTHASH hash) override { return m_real.destroyHash(hash); }
    void sleepMs(uint32_t ms) override { sleeps.push_back(ms); }

    std::vector<DWORD> acquireFlags() const
    {
        std::vector<DWORD> out;
        for (const AcquireCall &c : acquires)
            out.push_back(c.flags);
        return out;
    }

private:
    bool scripted(const std::string &call)
    {
        auto it = m_failures.find(call);
        if (it == m_failures.end() || it->second.empty())
            return false;
        win32::SetLastError(it->second.front());
        it->second.pop_front();
        return true;
    }

    capi::AdvapiBackend &m_real;
    capi::AdvapiBackend *m_previous = nullptr;
    std::map<std::string, std::deque<DWORD>> m_failures;
    std::vector<std::pair<std::string, DWORD>> m_providers;
    bool m_replaceProviders = false;
};

} // namespace capitest
