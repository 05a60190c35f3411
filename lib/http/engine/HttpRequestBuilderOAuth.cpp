// The OAuth 1.0a Authorization value of a request (RFC 5849): the parameters
// of the URL's query and a form body join the oauth_ parameters, the
// settings' OAuth1Params signs them, and the field value is written here.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/UrlEncode.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpRequestBuilder.h"
#include "http/engine/HttpRequestData.h"
#include "http/engine/HttpRequestItem.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/ZandrelUrl.h"
#include "os/time/ZandrelSysTime.h"

namespace {

bool addItems(const HttpRequestData &data, OAuth1Params &o, const char *context, LogBase &log)
{
    LogContextExitor ctx(log, context);
    for (int32_t i = 0; i < data.getNumItems(); ++i) {
        HttpRequestItem *item = data.getItemAt(i);
        if (!item || item->name.isEmpty())
            continue;
        StringBuffer value;
        value.appendN(item->data.getData(), item->data.getSize());
        log.logData("paramName", item->name.getUtf8());
        if (!o.addParam(item->name.getUtf8(), value.getString()))
            return false;
    }
    return true;
}

void headerItem(StringBuffer &out, bool &first, const char *name, const StringBuffer &value)
{
    if (!first)
        out.append(", ");
    first = false;
    out.append(name);
    out.append("=\"");
    _zdUrlEncode::percentEncode(value.getString(), value.getSize(), out);
    out.appendChar('"');
}

} // namespace

bool HttpRequestBuilder::addOAuth1Header(HttpControl &control, const char *url, const char *verb,
                                         const _zdHttpRequest *request, StringBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "addOAuth1Header");
    OAuth1Params &o = control.OAuth1;
    ZandrelSysTime now;
    now.setCurrentGmt();
    o.m_timestamp.clear();
    o.m_timestamp.appendInt64(now.getUnixTime64());
    log.logDataSb("oauth_timestamp", o.m_timestamp);

    DataBuffer seed;
    seed.append(o.m_timestamp.getString(), o.m_timestamp.getSize());
    if (!ZandrelRand::genRandomBytesLogged(16, seed, log))
        return false;
    seed.append(url, uint32_t(strlen(url ? url : "")));
    DataBuffer digest;
    _zdHash::doHash(seed.getData(), seed.getSize(), kHashSha1, digest);
    o.m_nonce.clear();
    digest.encodeDb("hex", o.m_nonce);
    log.logDataSb("oauth_nonce", o.m_nonce);

    if (!o.m_consumerKey.isEmpty())
        log.logDataSb("oauth_consumer_key", o.m_consumerKey);
    if (!o.m_realm.isEmpty())
        log.logDataSb("oauth_realm", o.m_realm);
    if (!o.m_verifier.isEmpty())
        log.logDataSb("oauth_verifier", o.m_verifier);
    if (o.m_callback.isEmpty())
        o.m_callback.setString("oob");
    if (o.m_signatureMethod.isEmpty())
        o.m_signatureMethod.setString("HMAC-SHA1");
    log.logDataSb("oauth_callback", o.m_callback);
    log.logDataSb("oauth_signature_method", o.m_signatureMethod);
    log.logData("fullUrl", url ? url : "");

    o.m_extraParams.removeAllObjects();
    _zdHttpRequest fromUrl;
    fromUrl.setFromUrl(url, true, log);
    if (!addItems(fromUrl.reqData, o, "uriQueryParams", log))
        return false;
    if (!request) {
        log.logInfo("No HTTP request entity-body params...");
    } else if (!request->contentTypeIs("application/x-www-form-urlencoded")) {
        log.logInfo("Request is not application/x-www-form-urlencoded");
    } else if (!addItems(request->reqData, o, "entityBodyParams", log)) {
        return false;
    }
    o.m_version.setString("1.0");
    o.m_verb.setString(verb);
    o.m_baseUrl.clear();
    if (!ZandrelUrl::getBaseStringUri(url, o.m_baseUrl)) {
        log.logError("Failed to get base string URI");
        log.logData("fullUrl", url ? url : "");
        return false;
    }
    log.logDataSb("baseStringURI", o.m_baseUrl);
    if (!o.oauth1_generate(log))
        return false;

    out.append("OAuth ");
    bool first = true;
    if (!o.m_realm.isEmpty())
        headerItem(out, first, " realm", o.m_realm);
    if (!o.m_callback.isEmpty() && o.m_verifier.isEmpty())
        headerItem(out, first, "oauth_callback", o.m_callback);
    if (!o.m_consumerKey.isEmpty())
        headerItem(out, first, "oauth_consumer_key", o.m_consumerKey);
    headerItem(out, first, "oauth_nonce", o.m_nonce);
    headerItem(out, first, "oauth_signature", o.m_signature);
    headerItem(out, first, "oauth_signature_method", o.m_signatureMethod);
    headerItem(out, first, "oauth_timestamp", o.m_timestamp);
    if (!o.m_token.isEmpty())
        headerItem(out, first, "oauth_token", o.m_token);
    if (!o.m_verifier.isEmpty())
        headerItem(out, first, "oauth_verifier", o.m_verifier);
    out.append(", oauth_version=\"1.0\"");
    return true;
}
