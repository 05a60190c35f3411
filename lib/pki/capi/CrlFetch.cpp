#include "pki/capi/CrlFetch.h"

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"

namespace capi {

namespace {

constexpr uint32_t kMaxCrlBytes = 32u << 20;

bool hasScheme(const std::string &url, const char *scheme)
{
    const std::string s = scheme;
    if (url.size() <= s.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (char(url[i] | 0x20) != s[i])
            return false;
    return true;
}

} // namespace

bool fetchCrl(const std::string &url, uint32_t timeoutMs, std::string &body)
{
    body.clear();
    if (!hasScheme(url, "http://") && !hasScheme(url, "https://"))
        return false;
    ClsHttp *http = ClsHttp::createNew();
    if (!http)
        return false;
    const int32_t seconds = int32_t((timeoutMs + 999) / 1000);
    http->put_ConnectTimeout(seconds);
    http->put_ReadTimeout(seconds);
    http->put_MaxResponseSize(kMaxCrlBytes);
    XString u;
    u.appendUtf8(url.c_str());
    DataBuffer out;
    const bool ok = http->QuickGet(u, out, nullptr) && out.getSize() > 0;
    if (ok)
        body.assign(reinterpret_cast<const char *>(out.getData()), out.getSize());
    ClsBase::releaseIfValid(http);
    return ok;
}

} // namespace capi
