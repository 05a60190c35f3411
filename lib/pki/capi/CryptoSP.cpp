// A provider context's own facts and its listings of key containers and
// algorithms (CryptGetProvParam, a 1200-byte buffer, CRYPT_FIRST first).
#include "pki/capi/CryptoSP.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/capi/CryptoAlg.h"
#include "platform/win32/LastError.h"

using namespace capi;

namespace {

constexpr DWORD kListBuffer = 1200;

// One PP_ENUMALGS record: id, default bits, name length (with its NUL), name.
CryptoAlg *algOfRecord(const BYTE *rec, DWORD len)
{
    if (len < 12)
        return nullptr;
    uint32_t id, bits, nameLen;
    std::memcpy(&id, rec, 4);
    std::memcpy(&bits, rec + 4, 4);
    std::memcpy(&nameLen, rec + 8, 4);
    char name[21] = {};
    const uint32_t n = std::min<uint32_t>({nameLen, 20, len - 12});
    std::memcpy(name, rec + 12, n);
    return new (std::nothrow) CryptoAlg(id, int32_t(bits), name);
}

} // namespace

CryptoSP::CryptoSP(HCRYPTPROV handle) : m_hProv(handle)
{
    if (!handle)
        return;
    BYTE buf[1024];
    DWORD len = sizeof buf;
    if (CryptGetProvParam(handle, PP_CONTAINER, buf, &len, 0))
        m_containerName.appendN(reinterpret_cast<const char *>(buf), strnlen(reinterpret_cast<char *>(buf), len));
    len = sizeof buf;
    if (CryptGetProvParam(handle, PP_NAME, buf, &len, 0))
        m_providerName.appendN(reinterpret_cast<const char *>(buf), strnlen(reinterpret_cast<char *>(buf), len));
    len = 4;
    if (!CryptGetProvParam(handle, PP_IMPTYPE, reinterpret_cast<BYTE *>(&m_implType), &len, 0))
        m_implType = CRYPT_IMPL_UNKNOWN;
    len = 4;
    if (!CryptGetProvParam(handle, PP_VERSION, reinterpret_cast<BYTE *>(&m_version), &len, 0))
        m_version = 0;
}

CryptoSP::~CryptoSP()
{
    if (m_hProv)
        CryptReleaseContext(m_hProv, 0);
    m_hProv = 0;
}

HCRYPTPROV CryptoSP::detachHandle()
{
    const HCRYPTPROV h = m_hProv;
    m_hProv = 0;
    return h;
}

void CryptoSP::appendVersion(StringBuffer &out) const
{
    out.appendUint32((m_version >> 8) & 0xFF);
    out.append(".");
    out.appendUint32(m_version & 0xFF);
}

template <class Fn> uint32_t CryptoSP::forEachListed(uint32_t param, uint32_t flags, Fn fn)
{
    for (DWORD f = flags | CRYPT_FIRST;; f = flags) {
        BYTE buf[kListBuffer + 1];
        DWORD len = kListBuffer;
        if (!CryptGetProvParam(m_hProv, param, buf, &len, f))
            return win32::GetLastError();
        buf[std::min<DWORD>(len, kListBuffer)] = 0;
        if (fn(buf, std::min<DWORD>(len, kListBuffer)))
            return 0;
    }
}

// --- Key containers ---

void CryptoSP::containerNameAt(int index, StringBuffer &out)
{
    int at = 0;
    forEachListed(PP_ENUMCONTAINERS, 0, [&](const BYTE *name, DWORD) {
        if (at++ != index)
            return false;
        out.append(reinterpret_cast<const char *>(name));
        return true;
    });
}

int CryptoSP::countContainers()
{
    int n = 0;
    forEachListed(PP_ENUMCONTAINERS, 0, [&](const BYTE *, DWORD) {
        ++n;
        return false;
    });
    return n;
}

bool CryptoSP::hasContainer(const char *name)
{
    if (!name || !*name)
        return false;
    bool found = false;
    forEachListed(PP_ENUMCONTAINERS, 0, [&](const BYTE *listed, DWORD) {
        found = std::strcmp(reinterpret_cast<const char *>(listed), name) == 0;
        return found;
    });
    return found;
}

void CryptoSP::listNames(uint32_t flags, ExtPtrArray &out)
{
    forEachListed(PP_ENUMCONTAINERS, flags, [&](const BYTE *name, DWORD) {
        if (StringBuffer *sb = StringBuffer::createWithString(reinterpret_cast<const char *>(name)))
            out.appendObject(sb);
        return false;
    });
}

void CryptoSP::listContainers(ExtPtrArray &out) { listNames(0, out); }

void CryptoSP::listMachineContainers(ExtPtrArray &out) { listNames(CRYPT_MACHINE_KEYSET, out); }

void CryptoSP::logKeyContainers(LogBase &log)
{
    log.enterContext("KeyContainers", true);
    const uint32_t end = forEachListed(PP_ENUMCONTAINERS, 0, [&](const BYTE *name, DWORD) {
        log.logData("container", reinterpret_cast<const char *>(name));
        return false;
    });
    if (end != ERROR_NO_MORE_ITEMS_CODE) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", end);
        log.logData("lastError", text);
    }
    log.leaveContext();
}

// --- Algorithms ---

template <class Pred> CryptoAlg *CryptoSP::firstAlg(Pred pred)
{
    CryptoAlg *hit = nullptr;
    forEachListed(PP_ENUMALGS, 0, [&](const BYTE *rec, DWORD len) {
        CryptoAlg *alg = algOfRecord(rec, len);
        if (alg && pred(*alg)) {
            hit = alg;
            return true;
        }
        delete alg;
        return false;
    });
    return hit;
}

bool CryptoSP::hasAlg(bool hash, const char *name, int32_t bits)
{
    CryptoAlg *a = firstAlg([&](const CryptoAlg &x) {
        return (hash ? x.isHash() : x.isCipher()) && ::strcasecmp(x.getName(), name ? name : "") == 0 &&
               x.getBitLength() == bits;
    });
    delete a;
    return a != nullptr;
}

bool CryptoSP::hasCipher(const char *name, int32_t bits) { return hasAlg(false, name, bits); }

CryptoAlg *CryptoSP::findCipher(const char *name)
{
    return firstAlg([&](const CryptoAlg &x) { return x.isCipher() && ::strcasecmp(x.getName(), name ? name : "") == 0; });
}

CryptoAlg *CryptoSP::firstCipher()
{
    return firstAlg([](const CryptoAlg &x) { return x.isCipher(); });
}

bool CryptoSP::hasHash(const char *name, int32_t bits) { return hasAlg(true, name, bits); }

CryptoAlg *CryptoSP::findHash(const char *name)
{
    return firstAlg([&](const CryptoAlg &x) { return x.isHash() && ::strcasecmp(x.getName(), name ? name : "") == 0; });
}

CryptoAlg *CryptoSP::defaultHash()
{
    for (const char *name : {"SHA-1", "MD2", "MD5", "MD4", "HMAC", "MAC"})
        if (CryptoAlg *a = findHash(name))
            return a;
    return firstAlg([](const CryptoAlg &x) { return x.isHash(); });
}

void CryptoSP::logHashAlgorithms(LogBase *log)
{
    if (!log)
        return;
    log->logInfo("Hash Algorithms:");
    forEachListed(PP_ENUMALGS, 0, [&](const BYTE *rec, DWORD len) {
        CryptoAlg *a = algOfRecord(rec, len);
        if (a && a->isHash())
            log->logData("hashAlgorithm", a->getName());
        delete a;
        return false;
    });
}

void CryptoSP::listAlgorithms(ExtPtrArray &out)
{
    forEachListed(PP_ENUMALGS, 0, [&](const BYTE *rec, DWORD len) {
        if (CryptoAlg *a = algOfRecord(rec, len))
            out.appendObject(a);
        return false;
    });
}
