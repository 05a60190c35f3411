// The Windows services of the platform layer, served by POSIX.
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "platform/win32/LastError.h"

namespace {

const uint32_t kFormatMessageAllocateBuffer = 0x100;
const uint32_t kFormatMessageFromSystem = 0x1000;
const uint32_t kDefaultAnsiCodePage = 65001;
const uint32_t kDefaultOemCodePage = 437;

std::atomic<uint32_t> g_ansiOverride{0};
std::atomic<uint32_t> g_oemOverride{0};

// The names are read once per process; a function-local static makes the
// first fill safe against concurrent first use.
const std::string &cachedUserName()
{
    static const std::string name = [] {
        struct passwd pw;
        struct passwd *found = nullptr;
        char buf[4096];
        if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name)
            return std::string();
        // The cache holds 400 characters.
        return std::string(found->pw_name, strnlen(found->pw_name, 399));
    }();
    return name;
}

const std::string &cachedComputerName()
{
    static const std::string name = [] {
        char buf[256] = {};
        if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0])
            return std::string("Win32");
        return std::string(buf);
    }();
    return name;
}

uint32_t codePageSetting(const std::atomic<uint32_t> &override, const char *envName, uint32_t fallback)
{
    uint32_t cp = override.load(std::memory_order_relaxed);
    if (cp)
        return cp;
    const char *text = std::getenv(envName);
    uint32_t consumed = 0;
    cp = scanUnsigned(text, &consumed);
    return (consumed && cp) ? cp : fallback;
}

} // namespace

void PsdkWin32::sleepMs(uint32_t ms)
{
    struct timespec ts = {time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void PsdkWin32::sleepMicros(uint32_t micros) { sleepMs(micros / 1000); }

uint32_t PsdkWin32::tickCount()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

int PsdkWin32::getTimeOfDay(PsdkTimeVal *out)
{
    if (!out)
        return 0;
    const PsdkRealtime now = Psdk::currentRealtime();
    out->sec = uint32_t(now.sec);
    out->usec = now.nsec / 1000;
    return 0;
}

uint64_t PsdkWin32::currentTimeMs()
{
    PsdkTimeVal tv;
    getTimeOfDay(&tv);
    return uint64_t(tv.sec) * 1000u + tv.usec / 1000u;
}

void PsdkWin32::appendUserName(zandrel::StringBuffer &out) { out.append(cachedUserName().c_str()); }

void PsdkWin32::appendComputerName(zandrel::StringBuffer &out)
{
    out.clear();
    out.append(cachedComputerName().c_str());
}

uint32_t PsdkWin32::ansiCodePage()
{
    return codePageSetting(g_ansiOverride, "ZANDREL_ANSI_CODEPAGE", kDefaultAnsiCodePage);
}

uint32_t PsdkWin32::oemCodePage()
{
    return codePageSetting(g_oemOverride, "ZANDREL_OEM_CODEPAGE", kDefaultOemCodePage);
}

void PsdkWin32::setAnsiCodePage(uint32_t codePage) { g_ansiOverride.store(codePage, std::memory_order_relaxed); }

void PsdkWin32::setOemCodePage(uint32_t codePage) { g_oemOverride.store(codePage, std::memory_order_relaxed); }

uint32_t PsdkWin32::formatMessage(uint32_t flags, const void *, uint32_t messageId, uint32_t, char *buffer,
                                  uint32_t size, void *)
{
    if (!buffer || size == 0 || !(flags & kFormatMessageFromSystem) || (flags & kFormatMessageAllocateBuffer))
        return 0;
    const char *text = win32::win32ErrorText(messageId);
    if (std::strcmp(text, win32::win32ErrorText(UINT32_MAX)) == 0)
        return 0;
    // System message texts end in CR LF, as callers that trim them expect.
    size_t len = std::strlen(text);
    if (len + 3 > size)
        return 0;
    std::memcpy(buffer, text, len);
    std::memcpy(buffer + len, "\r\n", 3);
    return uint32_t(len + 2);
}

uint32_t PsdkWin32::getModuleFileName(void *, char *buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return 0;
    char path[4096];
    ssize_t len = readlink("/proc/self/exe", path, sizeof path);
    if (len < 0) {
        win32::setLastErrorFromErrno();
        buffer[0] = 0;
        return 0;
    }
    size_t n = size_t(len) < size - 1 ? size_t(len) : size - 1;
    std::memcpy(buffer, path, n);
    buffer[n] = 0;
    return uint32_t(n);
}
