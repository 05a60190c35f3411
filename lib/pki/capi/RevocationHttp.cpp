#include "pki/capi/RevocationHttp.h"

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpResponse.h"

namespace capi {

namespace {

constexpr uint32_t kMaxBodyBytes = 32u << 20;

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

// A client for one exchange, or null for a URL this check does not follow.
ClsHttp *clientFor(const std::string &url, uint32_t timeoutMs)
{
    if (!hasScheme(url, "http://") && !hasScheme(url, "https://"))
        return nullptr;
    ClsHttp *http = ClsHttp::createNew();
    if (!http)
        return nullptr;
    const int32_t seconds = int32_t((timeoutMs + 999) / 1000);
    http->put_ConnectTimeout(seconds);
    http->put_ReadTimeout(seconds);
    http->put_MaxResponseSize(kMaxBodyBytes);
    return http;
}

bool take(const DataBuffer &in, std::string &out)
{
    out.assign(reinterpret_cast<const char *>(in.getData()), in.getSize());
    return !out.empty();
}

} // namespace

bool fetchCrl(const std::string &url, uint32_t timeoutMs, std::string &body)
{
    body.clear();
    ClsHttp *http = clientFor(url, timeoutMs);
    if (!http)
        return false;
    XString u;
    u.appendUtf8(url.c_str());
    DataBuffer out;
    const bool ok = http->QuickGet(u, out, nullptr) && take(out, body);
    ClsBase::releaseIfValid(http);
    return ok;
}

bool postOcsp(const std::string &url, uint32_t timeoutMs, const std::string &request, std::string &response)
{
    response.clear();
    ClsHttp *http = clientFor(url, timeoutMs);
    if (!http)
        return false;
    XString verb, u, type;
    verb.appendUtf8("POST");
    u.appendUtf8(url.c_str());
    type.appendUtf8("application/ocsp-request");
    DataBuffer body, answer;
    body.append(request.data(), uint32_t(request.size()));
    ClsHttpResponse *r = http->PBinary(verb, u, body, type, false, false, nullptr);
    const bool ok = r && r->get_StatusCode() == 200 && r->GetBodyBd(answer) && take(answer, response);
    ClsBase::releaseIfValid(r);
    ClsBase::releaseIfValid(http);
    return ok;
}

} // namespace capi
