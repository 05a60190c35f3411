// One CryptoAPI provider context (owned) with what the provider says about
// itself; the ways the library acquires one, the provider-name table, and
// the provider's container and algorithm listings.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "pki/capi/Advapi32.h"

class CryptoAlg;
class ExtPtrArray;
class LogBase;

class CryptoSP : public NonRefCountedObj {
public:
    explicit CryptoSP(capi::HCRYPTPROV handle);
    ~CryptoSP() override;
    CryptoSP(const CryptoSP &) = delete;
    CryptoSP &operator=(const CryptoSP &) = delete;

    // --- Acquiring (each a new object owned by the caller, or null) ---
    static CryptoSP *acquireDefaultCSP(bool machineKeyset, bool verifyContext, LogBase &log);
    static CryptoSP *acquireCSP(const char *providerName, const char *keyContainer, bool verifyContext,
                                bool machineKeyset, LogBase &log);
    static CryptoSP *acquireCSPUserThenMachine(const char *providerName, const char *keyContainer, bool verifyContext,
                                               LogBase &log);
    static CryptoSP *createFromHandle(capi::HCRYPTPROV handle);
    static int32_t providerTypeFromName(const char *name);

    // --- What the provider reported ---
    capi::HCRYPTPROV getHandle() const { return m_hProv; }
    capi::HCRYPTPROV detachHandle();
    int32_t getProviderType() const { return m_providerType; }
    const char *getContainerName() const { return m_containerName.getString(); }
    const char *getProviderName() const { return m_providerName.getString(); }
    bool isHardware() const { return m_implType == capi::CRYPT_IMPL_HARDWARE; }
    bool isSoftware() const { return m_implType == capi::CRYPT_IMPL_SOFTWARE; }
    void appendVersion(StringBuffer &out) const;

    // --- Key containers ---
    void containerNameAt(int index, StringBuffer &out);
    int countContainers();
    bool hasContainer(const char *name);
    void listContainers(ExtPtrArray &out);
    void listMachineContainers(ExtPtrArray &out);
    void logKeyContainers(LogBase &log);

    // --- Algorithms ---
    bool hasCipher(const char *name, int32_t bits);
    CryptoAlg *findCipher(const char *name);
    CryptoAlg *firstCipher();
    bool hasHash(const char *name, int32_t bits);
    CryptoAlg *findHash(const char *name);
    CryptoAlg *defaultHash();
    void logHashAlgorithms(LogBase *log);
    void listAlgorithms(ExtPtrArray &out);

private:
    // A new object on a just-acquired handle (released when no object can be made).
    static CryptoSP *madeOn(capi::HCRYPTPROV h, int32_t type);
    // Calls fn with each listed item (a container name, or an algorithm
    // record) until it returns true; returns the error that ended the listing
    // (0 when fn stopped it).
    template <class Fn> uint32_t forEachListed(uint32_t param, uint32_t flags, Fn fn);
    template <class Pred> CryptoAlg *firstAlg(Pred pred);
    void listNames(uint32_t flags, ExtPtrArray &out);
    bool hasAlg(bool hash, const char *name, int32_t bits);

    capi::HCRYPTPROV m_hProv = 0;
    StringBuffer m_containerName;
    StringBuffer m_providerName;
    int32_t m_providerType = 0;
    uint32_t m_implType = capi::CRYPT_IMPL_UNKNOWN;
    uint32_t m_version = 0;
};
