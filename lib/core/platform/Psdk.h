// The platform layer: the few operating-system services the library core
// calls, behind static functions. `Psdk` holds what needs no Windows service
// (time, the validity hooks); `PsdkWin32` holds the Windows services, served
// here by POSIX and by the stand-ins in platform/.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/registry/Registry.h"

namespace zandrel { class StringBuffer; }
class LogBase;
class ProgressMonitor;

// A reading of the wall clock: seconds since 1970-01-01 00:00 UTC and the
// nanoseconds into that second.
struct PsdkRealtime {
    int64_t sec;
    uint32_t nsec;
};

class Psdk {
public:
    Psdk() = delete;

    // The library's one wall clock (CLOCK_REALTIME): every reading of "now"
    // comes from here, so two readings never go backwards against each other
    // (time() reads a coarser clock that can still show the last second).
    static PsdkRealtime currentRealtime();
    // Seconds since 1970-01-01 00:00 UTC: the seconds of currentRealtime.
    static int64_t currentUnixTime();
#ifdef ZD_TEST_HOOKS
    // Test builds only: a fixed answer of the clock (at nanosecond 0); 0 restores the real clock.
    static void setFixedUnixTime(int64_t seconds);
#endif

    // Called wherever a validity tag or magic byte is wrong. They do nothing
    // but count, so that a debugger or a test can see the event.
    static void corruptObjectHook(int code);
    static void corruptObjectHook2(int code);
    // Calls of either hook since the process started.
    static uint32_t corruptObjectHookCount();

    // Returns value; reports to the hook when it lies outside [min, max].
    static int32_t checkRange(int32_t value, int32_t min, int32_t max);
};

// The current UTC time since 1970 as two 32-bit fields (good until 2106).
struct PsdkTimeVal {
    uint32_t sec;
    uint32_t usec;
};

class PsdkWin32 {
public:
    PsdkWin32() = delete;

    // Win32 handle types as the callers store them.
    using RegKey = win32::HKEY;
    using CryptProv = uintptr_t;

    static void sleepMs(uint32_t ms);
    static void sleepMicros(uint32_t micros);
    // Without a monitor one sleep; with one, slices of at most 50 ms with the
    // monitor's abort check after each, returning as soon as it asks to stop.
    static void sleepAbortable(int32_t ms, ProgressMonitor *monitor, LogBase &log);

    // Milliseconds since an arbitrary start (CLOCK_MONOTONIC), as a 32-bit
    // count that wraps; differences in unsigned arithmetic measure elapsed time.
    static uint32_t tickCount();
    // Fills out with the UTC time of day; always returns 0 (a null out does nothing).
    static int getTimeOfDay(PsdkTimeVal *out);
    // Milliseconds since 1970.
    static uint64_t currentTimeMs();

    // Appends the login name of the process's user (empty when unknown).
    static void appendUserName(zandrel::StringBuffer &out);
    // Replaces out with the host name; "Win32" when the system gives none.
    static void appendComputerName(zandrel::StringBuffer &out);

    // The process's ANSI and OEM code pages: an override set through the
    // setters, else ZANDREL_ANSI_CODEPAGE / ZANDREL_OEM_CODEPAGE, else 65001 and 437.
    static uint32_t ansiCodePage();
    static uint32_t oemCodePage();
    // 0 removes the override.
    static void setAnsiCodePage(uint32_t codePage);
    static void setOemCodePage(uint32_t codePage);

    // RegOpenKeyExA / RegCreateKeyExA; Win32 status codes, 0 on success.
    static int32_t regOpenKey(RegKey key, const char *subKey, uint32_t options, uint32_t access,
                              RegKey *outKey);
    static int32_t regCreateKey(RegKey key, const char *subKey, uint32_t reserved, const char *className,
                                uint32_t options, uint32_t access, const void *security, RegKey *outKey,
                                uint32_t *outDisposition);

    // FormatMessageA for FORMAT_MESSAGE_FROM_SYSTEM: the text of a Win32 error code
    // followed by CR LF. Returns the characters written, 0 when the code has no
    // text, the buffer is too small or other sources are asked for.
    static uint32_t formatMessage(uint32_t flags, const void *source, uint32_t messageId, uint32_t languageId,
                                  char *buffer, uint32_t size, void *arguments);

    // GetModuleFileNameA of the program (the library is linked in): the path of
    // /proc/self/exe, cut to size - 1 bytes; returns the length written.
    static uint32_t getModuleFileName(void *module, char *buffer, uint32_t size);

    // CryptAcquireContextA. Only verify-context providers for random bytes exist;
    // key containers belong to the CryptoAPI stand-in.
    static bool acquireCryptContext(CryptProv *outProv, const char *container, const char *provider,
                                    uint32_t provType, uint32_t flags);
    // A provider handle for random bytes, or 0; release it with cryptReleaseContext.
    static CryptProv acquireBaseCryptProvider();
    // CryptGenRandom / CryptReleaseContext of those providers (getrandom).
    static bool cryptGenRandom(CryptProv prov, uint32_t n, unsigned char *out);
    static bool cryptReleaseContext(CryptProv prov);

    // Opens a C stdio file by a UTF-8 path in the library's Windows form, retrying
    // without a CR and in the ANSI and OEM code pages when the path is not found;
    // null when all fail.
    static FILE *openFileWithFallbacks(const char *pathUtf8, const char *mode);
};
