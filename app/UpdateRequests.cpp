#include "app/UpdateRequests.h"

#include "api/ZdHttp.h"
#include "app/FileList.h"
#include "app/UpdateServer.h"
#include "core/strings/StringBuffer.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The value between double quotes, escaped for a JSON string.
std::string quoted(const std::string &value)
{
    StringBuffer escaped(value.c_str());
    escaped.jsonEscape();
    return "\"" + std::string(escaped.getString(), escaped.getSize()) + "\"";
}

} // namespace

std::string CountryListRequest() { return R"({"txcode":"TX0050","page":"1"})"; }

std::string CountryChoiceRequest(const std::string &countryCode)
{
    return R"({"txcode":"TX0051","page":"1","countryCode":)" + quoted(countryCode) + "}";
}

std::string FileListRequest(const std::string &countryCode)
{
    return R"({"txcode":"TX0054","page":"1","loadcnt":1000,"countryCode":)" + quoted(countryCode) + "}";
}

std::string VersionDiffRequest(const std::string &countryCode, const std::string &regionCode, long installedVersion)
{
    return R"({"txcode":"TX0055","page":"1","loadcnt":1000,"countryCode":)" + quoted(countryCode) +
           ",\"regionCode\":" + quoted(regionCode) + ",\"sversion\":" + quoted(std::to_string(installedVersion)) + "}";
}

std::string RegionFilesRequest()
{
    return R"({"txcode":"TX0052","page":"1","loadcnd":"100","countryCode":"KOR","regionCode":"GWD"})";
}

std::string PostUpdateRequest(const std::string &body)
{
    std::string endpoint = UpdateEndpointUrl();
    if (endpoint.empty()) {
        std::fprintf(stderr, "[PostUpdateRequest] no update server: set LINKSCOUT_SERVER or the profile value\n");
        return {};
    }
    // The body and the answer are UTF-8 text whatever the ANSI code page, so a
    // code goes back to the server byte for byte as its list gave it.
    ZdHttp http;
    http.put_Utf8(true);
    http.put_AcceptCharset("");
    http.put_UserAgent("");
    http.put_AcceptLanguage("");
    http.put_AllowGzip(false);
    http.put_MaxResponseSize(static_cast<int>(kMaxAnswerBytes));
    std::unique_ptr<ZdHttpResponse> response(http.PostJson(endpoint.c_str(), body.c_str()));
    const char *text = response ? response->bodyStr() : nullptr;
    if (!text)
        return {};
    size_t length = std::strlen(text);
    return length <= kMaxAnswerBytes ? std::string(text, length) : std::string();
}
