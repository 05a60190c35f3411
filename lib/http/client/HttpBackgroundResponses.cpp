// The rows of the background method table that return a response object:
// the response is held for BgResponseObject, its domain taken from the
// call's URL (or the domain of a SynchronousRequest).
#include "http/client/ClsHttp.h"

#include "core/log/LogBase.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "http/client/HttpBgMethodIds.h"

ClsHttpRequest *ClsHttp::requestFromXml(XString *xml)
{
    if (!xml)
        return nullptr;
    ClsHttpRequest *request = ClsHttpRequest::createNew();
    if (request && !request->loadFromXml(*xml)) {
        request->release();
        return nullptr;
    }
    return request;
}

bool ClsHttp::runBgResponseCall(int32_t id, bool &ok)
{
    using namespace HttpBgMethod;
    LogBase &lg = m_bg.log();
    EventHistorian *events = &m_bg.events();
    XString *url = bgStringArg(0);
    XString *second = bgStringArg(1);
    ClsHttpResponse *response = nullptr;
    ClsHttpRequest *request = nullptr;
    switch (id) {
    case kPostJson2: {
        XString *json = bgStringArg(2);
        if (url && second && json)
            response = postJson2Worker(*url, *second, *json, events, lg);
        break;
    }
    case kGetHead:
        if (url)
            response = getHeadWorker(*url, events, lg);
        break;
    case kQuickGetObj:
        if (url)
            response = quickGetObjWorker(*url, events, lg);
        break;
    case kPostUrlEncoded:
        request = requestFromXml(second);
        if (url && request)
            response = postUrlEncodedWorker(*url, *request, events, lg);
        break;
    case kSynchronousRequest:
        // Stored as domain, port, TLS flag and the request's XML form.
        request = requestFromXml(bgStringArg(3));
        if (url && request)
            response = synchronousRequestWorker(*url, m_bg.argValueAt(1), m_bg.argFlagAt(2), *request, events, lg);
        break;
    default:
        return false;
    }
    if (request)
        request->release();
    if (response && id == kSynchronousRequest)
        response->setDomain(url->getUtf8());
    else if (response)
        response->setDomainFromUrl(url->getUtf8(), lg);
    setBgResponse(response);
    ok = response != nullptr;
    return true;
}
