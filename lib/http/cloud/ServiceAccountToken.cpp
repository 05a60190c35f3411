// The service-account token request: the signed assertion posted as a form to
// the token endpoint, the access token read from its JSON answer.
#include "http/client/ClsHttp.h"

#include "core/buffers/DataBuffer.h"
#include "core/containers/ClsHashtable.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "crypto/rsa/RsaKey.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/cloud/ServiceAccountJwt.h"
#include "http/url/UrlObject.h"
#include "pki/api/ClsCert.h"
#include "pki/x509/Certificate.h"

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
    } else if (!key.isPrivate()) {
        // Nothing is signed and nothing is sent without a private key.
        log.logError("No RSA private key to sign the token request.");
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

namespace {

// The claims of the table, each under its own key; absent keys stay empty.
void claimsFromTable(ClsHashtable &table, SvcAccountClaims &claims)
{
    table.lookupUtf8("iss", claims.iss);
    table.lookupUtf8("scope", claims.scope);
    table.lookupUtf8("sub", claims.sub);
    table.lookupUtf8("aud", claims.aud);
}

} // namespace

bool ClsHttp::G_SvcOauthAccessToken(XString &iss, XString &scope, XString &sub, int32_t seconds, ClsCert &cert,
                                    XString &outToken, ProgressEvent *progress)
{
    ClsHashtable *table = ClsHashtable::createNewCls();
    if (!table)
        return false;
    table->insertUtf8("iss", iss.getUtf8());
    table->insertUtf8("scope", scope.getUtf8());
    if (!get_UseBgThread() || !sub.isEmpty())
        table->insertUtf8("sub", sub.getUtf8());
    const bool ok = G_SvcOauthAccessToken2(*table, seconds, cert, outToken, progress);
    table->release();
    return ok;
}

bool ClsHttp::G_SvcOauthAccessToken2(ClsHashtable &claims, int32_t seconds, ClsCert &cert, XString &outToken,
                                     ProgressEvent *progress)
{
    if (!bgAllowsCall("G_SvcOauthAccessToken2"))
        return false;
    CritSecExitor lock(this);
    if (!get_UseBgThread())
        return svcOauthTokenWorker(claims, seconds, cert, outToken, progress, log());
    beginBgCall("G_SvcOauthAccessToken2", HttpBgMethod::kSvcOauthAccessToken);
    claims.addRef();
    m_bg.pushObjectArg(&claims);
    m_bg.pushIntArg(seconds);
    // A copy of its own, so the caller may drop the certificate at once.
    ClsCert *copy = cert.clone(log());
    if (copy)
        m_bg.pushObjectArg(copy);
    return finishBgCall();
}

bool ClsHttp::svcOauthTokenWorker(ClsHashtable &table, int32_t seconds, ClsCert &cert, XString &outToken,
                                  ProgressEvent *progress, LogBase &log)
{
    CritSecExitor lock(this);
    outToken.clear();
    SvcAccountClaims claims;
    claimsFromTable(table, claims);
    DataBuffer der;
    der.setSecure(true);
    rsa_key key;
    Certificate *c = cert.getCertificate();
    if (c && c->getPrivateKeyDer(der, log))
        key.loadRsaDer(der, log);
    der.secureClear();
    const bool ok = svcOauthAccessToken(claims, seconds, key, outToken, progress, log);
    key.clear();
    return ok;
}
