#include "http/engine/HttpAuthorization.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "core/progress/ProgressMonitor.h"
#include "http/auth/ClsNtlm.h"
#include "http/auth/DigestAuth.h"
#include "http/auth/ZandrelSSPI.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpEvents.h"
#include "http/engine/HttpResult.h"
#include "text/coding/ContentCoding.h"

namespace {

// The challenge's token: the value trimmed, without its scheme word.
void tokenOf(const StringBuffer &challenge, const char *scheme, StringBuffer &out)
{
    out.setString(challenge.getString() + std::strlen(scheme));
    out.trimWhitespace();
}

bool ntlmValue(HttpResult &result, HttpControl &control, bool handshakeStarted, StringBuffer &value, LogBase &log)
{
    ClsNtlm *ntlm = ClsNtlm::createClsNtlm();
    if (!ntlm)
        return false;
    ntlm->put_UserName(control.Login);
    ntlm->put_Password(control.Password);
    ntlm->put_Domain(control.LoginDomain);
    ntlm->put_NtlmVersion(2);
    XString message;
    bool ok;
    if (handshakeStarted) {
        StringBuffer challenge, token;
        ok = HttpAuthorization::challengeOf(result, "NTLM", challenge);
        tokenOf(challenge, "NTLM", token);
        XString type2;
        type2.setFromUtf8(token.getString());
        ok = ok && !token.isEmpty() && ntlm->genType3(type2, message, log);
    } else {
        ok = ntlm->genType1(message, log);
    }
    ClsBase::releaseIfValid(ntlm);
    if (!ok)
        return false;
    value.setString("NTLM ");
    value.append(message.getUtf8());
    return true;
}

bool sspiValue(const char *scheme, const char *host, HttpResult &result, HttpControl &control,
               bool handshakeStarted, ZandrelSSPI *sspi, bool &sspiDone, StringBuffer &value, LogBase &log)
{
    if (!sspi) {
        log.logData("notSupported", scheme);
        return false;
    }
    DataBuffer out;
    if (handshakeStarted) {
        StringBuffer challenge, token;
        if (!HttpAuthorization::challengeOf(result, scheme, challenge))
            return false;
        tokenOf(challenge, scheme, token);
        DataBuffer in;
        if (token.isEmpty() || !ContentCoding::decodeBase64ToDb(token.getString(), token.getSize(), in))
            return false;
        bool authenticated = false;
        if (!sspi->sspiNext(in, out, sspiDone, authenticated, log))
            return false;
    } else if (!sspi->sspiBegin(scheme, control.LoginDomain, control.Login, control.Password, host, out, log)) {
        return false;
    }
    ContentCoding coder;
    StringBuffer b64;
    coder.encodeBase64NoCrlf(out.getData(), out.getSize(), b64);
    value.setString(scheme);
    value.append(" ");
    value.append(b64.getString());
    return true;
}

} // namespace

bool HttpAuthorization::challengeOf(HttpResult &result, const char *scheme, StringBuffer &out)
{
    out.clear();
    const int32_t n = result.response.getNumFields();
    for (int32_t i = 0; i < n; ++i) {
        StringBuffer name, value;
        if (!result.response.getFieldNameAt(i, name) || !name.equalsIgnoreCase("WWW-Authenticate"))
            continue;
        result.response.getFieldValueAt(i, value);
        value.trimWhitespace();
        if (value.beginsWithIgnoreCase(scheme)) {
            out.setString(value.getString());
            return true;
        }
    }
    return false;
}

bool HttpAuthorization::computeAuthorization(const char *path, const char *verb, const char *host,
                                             HttpResult &result, HttpControl &control, bool handshakeStarted,
                                             ZandrelSSPI *sspi, bool &sspiDone, StringBuffer &value,
                                             ProgressMonitor *pm, LogBase &log)
{
    LogContextExitor ctx(log, "computeAuthorization");
    value.clear();
    sspiDone = false;
    if (result.response.statusCode != 401) {
        log.logError("Expected a response status of 401...");
        return false;
    }
    if (control.Password.isEmpty()) {
        log.logError("Password is empty.");
        return false;
    }
    HttpResponseHeader &resp = result.response;
    if (resp.hasFieldMatching("WWW-Authenticate", "Digest*")) {
        httpevents::info(pm, "HttpAuth", "Starting Digest Authentication");
        StringBuffer challenge;
        challengeOf(result, "Digest", challenge);
        return calcDigestAuthHeader(control.Login.getAnsi(), control.Password.getUtf8(), verb, path,
                                    challenge.getString(), value, log);
    }
    if (resp.hasFieldMatching("WWW-Authenticate", "NTLM*") && !control.Login.isEmpty())
        return ntlmValue(result, control, handshakeStarted, value, log);
    const char *scheme = nullptr;
    if (resp.hasFieldMatching("WWW-Authenticate", "NTLM*"))
        scheme = "NTLM";
    else if (resp.hasFieldMatching("WWW-Authenticate", "Negotiate*"))
        scheme = "Negotiate";
    else if (resp.hasFieldMatching("WWW-Authenticate", "Kerberos*"))
        scheme = "Kerberos";
    if (scheme)
        return sspiValue(scheme, host, result, control, handshakeStarted, sspi, sspiDone, value, log);
    if (!resp.hasFieldMatching("WWW-Authenticate", "Basic*")) {
        log.logError("No useful WWW-Authenticate response header was found.");
        return false;
    }
    httpevents::info(pm, "HttpAuth", "Server requests Basic Authentication");
    StringBuffer creds;
    creds.setSecure(true);
    creds.append(control.Login.getUtf8());
    creds.append(":");
    creds.append(control.Password.getUtf8());
    ContentCoding coder;
    StringBuffer b64;
    b64.setSecure(true);
    coder.encodeBase64NoCrlf(creds.getString(), creds.getSize(), b64);
    value.setString("Basic ");
    value.append(b64.getString());
    return true;
}

void HttpAuthorization::nextRequestValue(StringBuffer &stored, const char *verb, const char *uri, HttpControl &control,
                                         LogBase &log)
{
    if (!stored.beginsWithIgnoreCase("Digest "))
        return;
    StringBuffer next;
    next.setSecure(true);
    if (!nextDigestAuthHeader(stored.getString(), control.Password.getUtf8(), verb, uri, next, log))
        next.clear();
    stored.setSecure(true);
    stored.setSb(next);
}
