// Acquiring a provider context: on the default provider, on a named provider
// and container, user key set first, and the provider-name table.
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/log/LogBase.h"
#include "pki/capi/CryptoSP.h"
#include "platform/win32/LastError.h"

using namespace capi;

namespace {

constexpr const char *kEnhancedProvider = "Microsoft Enhanced Cryptographic Provider v1.0";

struct NamedType {
    const char *name;
    int32_t type;
};

constexpr NamedType kNoCase[] = {
    {"Microsoft Base Cryptographic Provider v1.0", 1},
    {"Microsoft Enhanced Cryptographic Provider v1.0", 1},
    {"Microsoft RSA SChannel Cryptographic Provider", 12},
    {"Microsoft Strong Cryptographic Provider", 1},
    {"Microsoft RSA Signature Cryptographic Provider", 2},
    {"Microsoft Base DSS Cryptographic Provider", 3},
    {"Microsoft Enhanced RSA and AES Cryptographic Provider", 24},
    {"Microsoft DH SChannel Cryptographic Provider", 18},
    {"Microsoft Enhanced DSS and Diffie-Hellman Cryptographic Provider", 13},
    {"Microsoft Base DSS and Diffie-Hellman Cryptographic Provider", 13},
    {"Crypto-Pro GOST R 34.10-2001 Cryptographic Service Provider", 75},
    {"Crypto-Pro Cryptographic Service Provider", 2},
    {"Crypto-Pro GOST R 34.10-94 Cryptographic Service Provider", 71},
};

constexpr NamedType kExact[] = {
    {"Gemplus GemSAFE Card CSP v1.0", 1},
    {"Infineon SICRYPT Base Smart Card CSP", 1},
    {"Schlumberger Cryptographic Service Provider", 1},
    {"Microsoft Enhanced RSA and AES Cryptographic Provider (Prototype)", 24},
    {"Microsoft Exchange Cryptographic Provider v1.0", 5},
    {"", 12},
};

bool installedType(const char *name, int32_t &type)
{
    for (DWORD index = 0;; ++index) {
        char buf[1200];
        DWORD len = sizeof buf, provType = 0;
        if (!CryptEnumProvidersA(index, nullptr, 0, &provType, buf, &len))
            return false;
        buf[sizeof buf - 1] = '\0';
        if (std::strcmp(buf, name) == 0) {
            type = int32_t(provType);
            return true;
        }
    }
}

void logHexCode(LogBase &log, const char *tag, uint32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", code);
    log.logData(tag, text);
}

} // namespace

CryptoSP *CryptoSP::madeOn(HCRYPTPROV h, int32_t type)
{
    CryptoSP *sp = new (std::nothrow) CryptoSP(h);
    if (!sp) {
        CryptReleaseContext(h, 0);
        return nullptr;
    }
    sp->m_providerType = type;
    return sp;
}

int32_t CryptoSP::providerTypeFromName(const char *name)
{
    if (!name)
        return 1;
    for (const NamedType &n : kNoCase)
        if (::strcasecmp(n.name, name) == 0)
            return n.type;
    for (const NamedType &n : kExact)
        if (std::strcmp(n.name, name) == 0)
            return n.type;
    int32_t type = 0;
    if (installedType(name, type))
        return type;
    StringBuffer lower;
    lower.append(name);
    lower.toLowerCase();
    if (lower.containsSubstring("fortezza"))
        return 4;
    if (lower.containsSubstring("schannel"))
        return 12;
    if (lower.containsSubstring("aes"))
        return 24;
    return 1;
}

CryptoSP *CryptoSP::acquireDefaultCSP(bool machineKeyset, bool verifyContext, LogBase &log)
{
    LogContextExitor ctx(log, "acquireDefaultCSP");
    if (log.m_verboseLogging) {
        log.logDataLong("machineKeyset", machineKeyset ? 1 : 0);
        log.logDataLong("verifyContext", verifyContext ? 1 : 0);
    }
    const DWORD flags = (machineKeyset ? CRYPT_MACHINE_KEYSET : 0) | (verifyContext ? CRYPT_VERIFYCONTEXT : 0);
    HCRYPTPROV h = 0;
    bool ok = CryptAcquireContextA(&h, nullptr, kEnhancedProvider, PROV_RSA_FULL, flags);
    if (!ok) {
        const uint32_t code = win32::GetLastError();
        if (code == NTE_BAD_KEYSET) {
            ok = CryptAcquireContextA(&h, nullptr, kEnhancedProvider, PROV_RSA_FULL, CRYPT_NEWKEYSET);
            if (!ok)
                logHexCode(log, "errorCode2", win32::GetLastError());
        } else if (code == win32::ERROR_FILE_NOT_FOUND_CODE) {
            ok = CryptAcquireContextA(&h, nullptr, kEnhancedProvider, PROV_RSA_FULL, CRYPT_MACHINE_KEYSET);
            if (!ok && win32::GetLastError() == NTE_BAD_KEYSET) {
                ok = CryptAcquireContextA(&h, nullptr, kEnhancedProvider, PROV_RSA_FULL,
                                          CRYPT_MACHINE_KEYSET | CRYPT_NEWKEYSET);
                if (!ok)
                    logHexCode(log, "errorCode3", win32::GetLastError());
            }
        } else {
            logHexCode(log, "errorCode", code);
        }
    }
    if (!ok || !h) {
        log.logError("Failed to acquire default crypographic context");
        return nullptr;
    }
    CryptoSP *sp = madeOn(h, 1);
    if (sp)
        log.logInfo("Success");
    return sp;
}

CryptoSP *CryptoSP::acquireCSP(const char *providerName, const char *keyContainer, bool verifyContext,
                               bool machineKeyset, LogBase &log)
{
    LogContextExitor ctx(log, "acquireCSP");
    log.logData("providerName", providerName ? providerName : "");
    log.logData("keyContainer", keyContainer ? keyContainer : "");
    log.logDataLong("verifyContext", verifyContext ? 1 : 0);
    log.logDataLong("machineKeyset", machineKeyset ? 1 : 0);
    StringBuffer provider, container;
    provider.append(providerName ? providerName : "");
    container.append(keyContainer ? keyContainer : "");
    provider.trimWhitespace();
    container.trimWhitespace();
    const char *prov = provider.getSize() ? provider.getString() : nullptr;
    const char *cont = container.getSize() ? container.getString() : nullptr;
    const int32_t type = prov ? providerTypeFromName(prov) : 1;
    logHexCode(log, "providerType", uint32_t(type));
    DWORD flags = machineKeyset ? CRYPT_MACHINE_KEYSET : 0;
    if (verifyContext) {
        flags |= CRYPT_VERIFYCONTEXT;
        cont = nullptr;
    }
    HCRYPTPROV h = 0;
    bool ok = CryptAcquireContextA(&h, cont, prov, DWORD(type), flags);
    if (!ok) {
        log.logLastWindowsError();
        const uint32_t code = win32::GetLastError();
        if (code == NTE_BAD_KEYSET || code == NTE_KEYSET_NOT_DEF) {
            log.logInfo("Retry with new keyset...");
            ok = CryptAcquireContextA(&h, cont, prov, DWORD(type), flags | CRYPT_NEWKEYSET);
        }
        if (!ok) {
            log.logError("Failed");
            return nullptr;
        }
    }
    if (!h) {
        log.logError("Failed.");
        return nullptr;
    }
    CryptoSP *sp = madeOn(h, type);
    if (sp)
        log.logInfo("Success");
    return sp;
}

CryptoSP *CryptoSP::acquireCSPUserThenMachine(const char *providerName, const char *keyContainer, bool verifyContext,
                                              LogBase &log)
{
    if (CryptoSP *sp = acquireCSP(providerName, keyContainer, verifyContext, false, log))
        return sp;
    return acquireCSP(providerName, keyContainer, verifyContext, true, log);
}

CryptoSP *CryptoSP::createFromHandle(HCRYPTPROV handle) { return handle ? new (std::nothrow) CryptoSP(handle) : nullptr; }
