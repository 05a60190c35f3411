#include "http/cloud/ServiceAccountJwt.h"

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/Sha2.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "json/ClsJsonObject.h"

namespace {

void appendMember(const char *name, const StringBuffer &value, StringBuffer &out)
{
    StringBuffer escaped(value);
    escaped.jsonEscape();
    out.append(out.getSize() > 1 ? ",\"" : "\"");
    out.append(name);
    out.append("\":\"");
    out.append(escaped.getString());
    out.append("\"");
}

} // namespace

void ServiceAccountJwt::appendBase64Url(const void *bytes, uint32_t n, StringBuffer &out)
{
    StringBuffer b64;
    b64.appendBase64(bytes, n);
    for (uint32_t i = 0; i < b64.getSize(); ++i) {
        const char c = b64.getString()[i];
        if (c == '=')
            break;
        out.appendChar(c == '+' ? '-' : c == '/' ? '_' : c);
    }
}

void ServiceAccountJwt::buildClaimSet(const SvcAccountClaims &claims, int64_t issuedAt, int32_t lifetimeSeconds,
                                      StringBuffer &out)
{
    out.setString("{");
    appendMember("iss", claims.iss, out);
    appendMember("scope", claims.scope, out);
    appendMember("aud", claims.aud.getSize() ? claims.aud : StringBuffer(kDefaultTokenUrl), out);
    if (claims.sub.getSize())
        appendMember("sub", claims.sub, out);
    out.append(",\"exp\":");
    out.appendInt64(issuedAt + lifetimeSeconds);
    out.append(",\"iat\":");
    out.appendInt64(issuedAt);
    out.append("}");
}

bool ServiceAccountJwt::buildJwt(const SvcAccountClaims &claims, int32_t lifetimeSeconds, const rsa_key &key,
                                 StringBuffer &jwt, LogBase &log)
{
    static const char kHeader[] = "{\"alg\":\"RS256\",\"typ\":\"JWT\"}";
    jwt.clear();
    StringBuffer header64;
    appendBase64Url(kHeader, sizeof kHeader - 1, header64);
    log.logDataSb("jwtHeader64", header64);

    StringBuffer claimSet;
    buildClaimSet(claims, Psdk::currentUnixTime(), lifetimeSeconds, claimSet);
    log.logDataSb("jwtClaimSet", claimSet);

    StringBuffer input(header64);
    input.append(".");
    appendBase64Url(claimSet.getString(), claimSet.getSize(), input);

    unsigned char hash[32];
    DataBuffer signature;
    if (!_zdSha2::calcSha256(input.getString(), input.getSize(), hash) ||
        !Rsa2::padAndSignHash(hash, 32, 1, kHashSha256, key, 1, false, signature, log)) {
        log.logError("Failed to sign string.");
        return false;
    }
    jwt.append(input.getString());
    jwt.append(".");
    appendBase64Url(signature.getData(), signature.getSize(), jwt);
    return true;
}

bool ServiceAccountJwt::tokenFromReply(int32_t statusCode, const StringBuffer &reply, StringBuffer &token,
                                       LogBase &log)
{
    token.clear();
    if (statusCode < 200 || statusCode > 299) {
        log.logError("The token endpoint answered with an error status.");
        log.logDataLong("statusCode", statusCode);
        return false;
    }
    ClsJsonObject *json = ClsJsonObject::createNewCls();
    if (!json)
        return false;
    DataBuffer bytes;
    bytes.appendSb(reply);
    bool found = json->loadJson(bytes, log) && json->hasMember("access_token", log) &&
                 json->stringOfSb("access_token", token, log);
    ClsBase::releaseIfValid(json);
    if (!found) {
        log.logError("access_token not found.");
        return false;
    }
    token.trimWhitespace();
    return token.getSize() != 0;
}

void ServiceAccountJwt::maskToken(const StringBuffer &reply, const StringBuffer &token, StringBuffer &out)
{
    std::string text(reply.getString(), reply.getSize());
    const std::string secret(token.getString(), token.getSize());
    for (size_t at = secret.empty() ? std::string::npos : text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 4))
        text.replace(at, secret.size(), "****");
    out.setString(text.c_str());
}
