#include "http/auth/DigestAuth.h"

#include <cstring>
#include <strings.h>

#include "core/buffers/DataBuffer.h"
#include "crypto/hash/Md5.h"
#include "crypto/rng/ZandrelRand.h"
#include "http/auth/DigestChallenge.h"

namespace {

constexpr const char *kNonceCount = "00000001";

// MD5 of the pieces joined by colons.
void md5Joined(const char *const *pieces, uint32_t count, unsigned char out[16])
{
    _zdMd5 md5;
    md5.initialize();
    for (uint32_t i = 0; i < count; ++i) {
        if (i)
            md5.update(":", 1);
        md5.update(pieces[i], uint32_t(std::strlen(pieces[i])));
    }
    md5.final(out);
}

// The qop to answer: "auth" as the server spelled it when its list offers it.
bool chooseQop(const StringBuffer &offered, StringBuffer &qop)
{
    qop.clear();
    const char *p = offered.getString();
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            ++p;
        const char *start = p;
        while (*p && *p != ',' && *p != ' ' && *p != '\t')
            ++p;
        if (p - start == 4 && strncasecmp(start, "auth", 4) == 0)
            return qop.appendN(start, 4);
    }
    return false;
}

// A quoted-string value: backslash before each quote and backslash.
void appendQuoted(StringBuffer &out, const char *name, const char *value)
{
    out.append2(name, "=\"");
    for (const char *p = value; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out.appendChar('\\');
        out.appendChar(*p);
    }
    out.appendChar('"');
}

} // namespace

void digestHexLower(const unsigned char *bytes, uint32_t count, char *out)
{
    static const char kDigits[] = "0123456789abcdef";
    for (uint32_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    out[2 * count] = 0;
}

void calcDigestHA1(const char *algorithm, const char *login, const char *realm, const char *password,
                   const char *nonce, const char *cnonce, unsigned char ha1[16])
{
    const char *first[3] = {login, realm, password};
    md5Joined(first, 3, ha1);
    if (strcasecmp(algorithm, "md5-sess") != 0)
        return;
    char hex[33];
    digestHexLower(ha1, 16, hex);
    const char *session[3] = {hex, nonce, cnonce};
    md5Joined(session, 3, ha1);
}

void calcDigestResponse(const unsigned char ha1[16], const char *nonce, const char *nc, const char *cnonce,
                        const char *qop, const char *method, const char *uri, char response[33])
{
    unsigned char ha2[16];
    const char *a2[2] = {method, uri};
    md5Joined(a2, 2, ha2);
    char ha1Hex[33];
    char ha2Hex[33];
    digestHexLower(ha1, 16, ha1Hex);
    digestHexLower(ha2, 16, ha2Hex);
    unsigned char digest[16];
    if (*qop) {
        const char *pieces[6] = {ha1Hex, nonce, nc, cnonce, qop, ha2Hex};
        md5Joined(pieces, 6, digest);
    } else {
        const char *pieces[3] = {ha1Hex, nonce, ha2Hex};
        md5Joined(pieces, 3, digest);
    }
    digestHexLower(digest, 16, response);
}

bool calcDigestCnonceAndResponse(const char *algorithm, const char *nonce, const char *login, const char *realm,
                                 const char *password, const char *method, const char *qop, const char *uri,
                                 StringBuffer &cnonce, StringBuffer &response, LogBase &log)
{
    cnonce.clear();
    DataBuffer random;
    if (!ZandrelRand::genRandomBytesLogged(4, random, log))
        return false;
    char hex[9];
    digestHexLower(random.getData(), 4, hex);
    cnonce.append(hex);
    unsigned char ha1[16];
    calcDigestHA1(algorithm, login, realm, password, nonce, hex, ha1);
    char digits[33];
    calcDigestResponse(ha1, nonce, kNonceCount, hex, qop, method, uri, digits);
    std::memset(ha1, 0, sizeof ha1);
    return response.setString(digits);
}

bool calcDigestAuthHeader(const char *login, const char *password, const char *method, const char *uri,
                          const char *challenge, StringBuffer &authorization, LogBase &log)
{
    LogContextExitor ctx(log, "calcDigestAuthHeader");
    login = login ? login : "";
    password = password ? password : "";
    method = method ? method : "";
    uri = uri ? uri : "";
    {
        LogContextExitor params(log, "params");
        log.logData("login", login);
        log.logData("httpMethod", method);
        log.logData("httpUri", uri);
    }
    authorization.clear();
    log.logData("WwwAuthenticate", challenge ? challenge : "");

    DigestChallenge parsed;
    if (!parsed.parse(challenge)) {
        log.logError("No Digest challenge in the WWW-Authenticate value.");
        return false;
    }
    StringBuffer realm, nonce, algorithm, offeredQop, opaque;
    parsed.getParam("realm", realm);
    parsed.getParam("nonce", nonce);
    const bool hasAlgorithm = parsed.getParam("algorithm", algorithm);
    parsed.getParam("qop", offeredQop);
    const bool hasOpaque = parsed.getParam("opaque", opaque);
    log.logDataSb("realm", realm);
    log.logDataSb("nonce", nonce);
    log.logDataSb("algorithm", algorithm);
    log.logDataSb("qop", offeredQop);

    algorithm.trimWhitespace();
    if (!algorithm.isEmpty() && !algorithm.equalsIgnoreCase("md5") && !algorithm.equalsIgnoreCase("md5-sess")) {
        log.logError("Unsupported algorithm for HTTP digest authentication.");
        return false;
    }
    StringBuffer qop;
    if (!offeredQop.isEmpty() && !chooseQop(offeredQop, qop)) {
        log.logError("Unsupported qop for HTTP digest authentication.");
        return false;
    }
    StringBuffer cnonce, response;
    if (!calcDigestCnonceAndResponse(algorithm.isEmpty() ? "md5" : algorithm.getString(), nonce.getString(), login,
                                     realm.getString(), password, method, qop.getString(), uri, cnonce, response,
                                     log))
        return false;

    StringBuffer &out = authorization;
    out.append("Digest ");
    appendQuoted(out, "username", login);
    appendQuoted(out.appendChained(", "), "realm", realm.getString());
    appendQuoted(out.appendChained(", "), "nonce", nonce.getString());
    appendQuoted(out.appendChained(", "), "uri", uri);
    if (hasAlgorithm)
        appendQuoted(out.appendChained(", "), "algorithm", algorithm.getString());
    if (!qop.isEmpty()) {
        out.append3(", qop=", qop.getString(), ", nc=");
        out.append(kNonceCount);
        appendQuoted(out.appendChained(", "), "cnonce", cnonce.getString());
    }
    appendQuoted(out.appendChained(", "), "response", response.getString());
    if (hasOpaque)
        appendQuoted(out.appendChained(", "), "opaque", opaque.getString());
    if (log.m_verboseLogging)
        log.logDataSb("AuthorizationHdr", out);
    return true;
}
