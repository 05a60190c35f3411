// The rows of the background method table that return a response object:
// the response is held for BgResponseObject, its domain taken from the
// call's URL (or the domain of a SynchronousRequest).
#include "http/client/ClsHttp.h"

#include "core/buffers/DataBuffer.h"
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
    XString *domainUrl = url;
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
    case kPostXml: {
        XString *charset = bgStringArg(2);
        if (url && second && charset)
            response = postXmlWorker(*url, *second, *charset, events, lg);
        break;
    }
    case kPText:
    case kPBinary:
        // The verb comes first, then the url.
        domainUrl = second;
        response = runBgBodyCall(id);
        break;
    default:
        return false;
    }
    if (request)
        request->release();
    if (response && id == kSynchronousRequest)
        response->setDomain(url->getUtf8());
    else if (response)
        response->setDomainFromUrl(domainUrl->getUtf8(), lg);
    setBgResponse(response);
    ok = response != nullptr;
    return true;
}

ClsHttpResponse *ClsHttp::runBgBodyCall(int32_t id)
{
    using namespace HttpBgMethod;
    XString *verb = bgStringArg(0), *url = bgStringArg(1);
    if (!verb || !url)
        return nullptr;
    if (id == kPBinary) {
        // verb, url, bytes, content type, MD5 flag, gzip flag.
        const DataBuffer *bytes = dynamic_cast<DataBuffer *>(m_bg.argAt(2));
        XString *type = bgStringArg(3);
        if (!bytes || !type)
            return nullptr;
        return pBinaryWorker("PBinary", *verb, *url, *bytes, *type, m_bg.argFlagAt(4), m_bg.argFlagAt(5),
                             &m_bg.events(), m_bg.log());
    }
    // verb, url, text, charset, content type, MD5 flag, gzip flag.
    XString *text = bgStringArg(2), *charset = bgStringArg(3), *type = bgStringArg(4);
    if (!text || !charset || !type)
        return nullptr;
    return pTextWorker("PText", *verb, *url, *text, *charset, *type, m_bg.argFlagAt(5), m_bg.argFlagAt(6),
                       &m_bg.events(), m_bg.log());
}
