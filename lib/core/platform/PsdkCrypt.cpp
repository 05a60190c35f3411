// The CryptoAPI provider of the platform layer: random bytes from getrandom.
#include <sys/random.h>

#include <cerrno>

#include "core/platform/Psdk.h"
#include "platform/win32/LastError.h"

namespace {

const uint32_t kCryptVerifyContext = 0xF0000000;
const uint32_t kProvRsaFull = 1;
const uint32_t kNteBadKeyset = 0x80090016;
const char kBaseProviderName[] = "Microsoft Base Cryptographic Provider v1.0";
// The one provider there is; handles are not counted, so release never fails for it.
const PsdkWin32::CryptProv kRandomProvider = 0x52414E44;

bool randomSourceWorks()
{
    unsigned char probe;
    return getrandom(&probe, 1, GRND_NONBLOCK) == 1 || errno == EAGAIN;
}

} // namespace

bool PsdkWin32::acquireCryptContext(CryptProv *outProv, const char *container, const char *, uint32_t provType,
                                    uint32_t flags)
{
    if (!outProv) {
        win32::SetLastError(win32::ERROR_INVALID_PARAMETER_CODE);
        return false;
    }
    *outProv = 0;
    // Key containers live in the CryptoAPI stand-in; here only random bytes are served.
    if ((flags & kCryptVerifyContext) != kCryptVerifyContext || (container && *container) ||
        provType != kProvRsaFull) {
        win32::SetLastError(kNteBadKeyset);
        return false;
    }
    if (!randomSourceWorks()) {
        win32::setLastErrorFromErrno();
        return false;
    }
    *outProv = kRandomProvider;
    return true;
}

PsdkWin32::CryptProv PsdkWin32::acquireBaseCryptProvider()
{
    const uint32_t attempts[] = {0xF0000000, 0xF0000008, 0xF0000020, 0xF0000028};
    for (uint32_t flags : attempts) {
        CryptProv prov = 0;
        if (acquireCryptContext(&prov, nullptr, kBaseProviderName, kProvRsaFull, flags))
            return prov;
    }
    return 0;
}

bool PsdkWin32::cryptGenRandom(CryptProv prov, uint32_t n, unsigned char *out)
{
    if (prov != kRandomProvider || (!out && n)) {
        win32::SetLastError(win32::ERROR_INVALID_HANDLE_CODE);
        return false;
    }
    uint32_t done = 0;
    while (done < n) {
        ssize_t got = getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            win32::setLastErrorFromErrno();
            return false;
        }
        done += uint32_t(got);
    }
    return true;
}

bool PsdkWin32::cryptReleaseContext(CryptProv prov)
{
    if (prov != kRandomProvider) {
        win32::SetLastError(win32::ERROR_INVALID_HANDLE_CODE);
        return false;
    }
    return true;
}
