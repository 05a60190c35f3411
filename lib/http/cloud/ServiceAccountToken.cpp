// The service-account token request: the signed assertion posted as a form to
// the token endpoint, the access token read from its JSON answer.
#include "http/client/ClsHttp.h"

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "http/cloud/ServiceAccountJwt.h"
#include "http/engine/UrlObject.h"

bool ClsHttp::svcOauthAccessToken(const SvcAccountClaims &claims, int32_t lifetimeSeconds, const rsa_key &key,
                                  XString &outToken, ProgressEvent *progress, LogBase &log)
{
    CritSecExitor lock(this);
    enterMethodWithLog("G_SvcOauthAccessToken2", log);
    outToken.clear();
    bool ok = false;
    if (!claims.iss.getSize())
        log.logError("Missing iss param");
    if (!claims.scope.getSize())
        log.logError("Missing scope param");
    SvcAccountClaims filled;
    filled.iss.setString(claims.iss.getString());
    filled.scope.setString(claims.scope.getString());
    filled.sub.setString(claims.sub.getString());
    filled.aud.setString(claims.aud.getSize() ? claims.aud.getString() : ServiceAccountJwt::kDefaultTokenUrl);
    StringBuffer jwt;
    UrlObject url;
    if (!claims.iss.getSize() || !claims.scope.getSize()) {
        log.logError("Missing required params");
    } else if (ServiceAccountJwt::buildJwt(filled, lifetimeSeconds, key, jwt, log) &&
               url.urlObject_loadUrl(filled.aud.getString(), log)) {
        log.logDataSb("iss", filled.iss);
        log.logDataSb("scope", filled.scope);
        log.logDataSb("sub", filled.sub);
        log.logDataSb("aud", filled.aud);
        ClsHttpRequest *request = ClsHttpRequest::createNew();
        ClsHttpResponse *response = nullptr;
        if (request) {
            request->setFromUrl(filled.aud.getString(), false);
            _zdHttpRequest &model = request->model();
            model.setVerb("POST");
            model.setHeaderField("Content-Type", "application/x-www-form-urlencoded", false);
            request->addParam("grant_type", ServiceAccountJwt::kGrantType);
            request->addParam("assertion", jwt.getString());
            response = requestToNewResponse(url, model, progress, log);
        }
        if (response) {
            XString text;
            text.setSecure(true);
            response->BodyStr(text);
            StringBuffer token;
            token.setSecure(true);
            ok = ServiceAccountJwt::tokenFromReply(response->get_StatusCode(), text.getUtf8Sb(), token, log);
            if (log.m_verboseLogging) {
                StringBuffer masked;
                ServiceAccountJwt::maskToken(text.getUtf8Sb(), token, masked);
                log.logDataSb("responseBody", masked);
            }
            ok = ok && outToken.setFromSbUtf8(token);
            token.secureClear();
            response->release();
        }
        if (request)
            request->release();
    }
    jwt.secureClear();
    logSuccessFailureTo(ok, log);
    log.leaveContext();
    return ok;
}
