#include "api/ZdHttp.h"

#include "api/WrapperCalls.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"

ZdHttp::ZdHttp() { m_core.attach(ClsHttp::createNew()); }

void ZdHttp::put_AcceptCharset(const char *value) { putText<&ClsHttp::put_AcceptCharset>(*this, value); }

void ZdHttp::put_AcceptLanguage(const char *value) { putText<&ClsHttp::put_AcceptLanguage>(*this, value); }

void ZdHttp::put_UserAgent(const char *value) { putText<&ClsHttp::put_UserAgent>(*this, value); }

void ZdHttp::put_AllowGzip(bool allow) { putValue<&ClsHttp::put_AllowGzip>(*this, allow); }

void ZdHttp::put_MaxResponseSize(int value)
{
    putValue<&ClsHttp::put_MaxResponseSize>(*this, static_cast<uint32_t>(value));
}

ZdHttpResponse *ZdHttp::PostJson(const char *url, const char *json)
{
    return callNew<ZdHttpResponse, &ClsHttp::PostJson>(*this, url, json);
}

bool ZdHttp::Download(const char *url, const char *localPath)
{
    return callFlag<&ClsHttp::Download>(*this, url, localPath);
}

ZdHttpResponse *ZdHttp::SynchronousRequest(const char *domain, int port, bool tls, ZdHttpRequest &request)
{
    return callNew<ZdHttpResponse, &ClsHttp::SynchronousRequest>(*this, domain, port, tls, request);
}
