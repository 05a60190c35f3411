#include "http/auth/DigestAuth.h"

#include <cstring>
#include <strings.h>

#include "core/buffers/DataBuffer.h"
#include "core/strings/CStrings.h"
#include "crypto/hash/Md5.h"
#include "crypto/rng/ZandrelRand.h"
#include "http/auth/DigestChallenge.h"

namespace {

constexpr const char *kNonceCount = "00000001";

// The parameters of one Authorization value, in the order they are written.
struct DigestAnswer {
    StringBuffer login, realm, nonce, uri, algorithm, qop, nc, cnonce, response, opaque;
    bool hasAlgorithm = false, hasOpaque = false;
};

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

void writeDigestValue(const DigestAnswer &a, StringBuffer &out)
{
    out.append("Digest ");
    appendQuoted(out, "username", a.login.getString());
    appendQuoted(out.appendChained(", "), "realm", a.realm.getString());
    appendQuoted(out.appendChained(", "), "nonce", a.nonce.getString());
    appendQuoted(out.appendChained(", "), "uri", a.uri.getString());
    if (a.hasAlgorithm)
        appendQuoted(out.appendChained(", "), "algorithm", a.algorithm.getString());
    if (!a.qop.isEmpty()) {
        out.append3(", qop=", a.qop.getString(), ", nc=");
        out.appendSb(a.nc);
        appendQuoted(out.appendChained(", "), "cnonce", a.cnonce.getString());
    }
    appendQuoted(out.appendChained(", "), "response", a.response.getString());
    if (a.hasOpaque)
        appendQuoted(out.appendChained(", "), "opaque", a.opaque.getString());
}

// The nonce count after nc (eight hexadecimal digits); false when nc is none.
bool nextNonceCount(const StringBuffer &nc, StringBuffer &out)
{
    if (nc.getSize() != 8)
        return false;
    uint32_t value = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const int d = hexDigitValue(nc.charAt(i));
        if (d < 0)
            return false;
        value = value * 16 + uint32_t(d);
    }
    const uint32_t next = value + 1;
    const unsigned char bytes[4] = {static_cast<unsigned char>(next >> 24), static_cast<unsigned char>(next >> 16),
                                    static_cast<unsigned char>(next >> 8), static_cast<unsigned char>(next)};
    char text[9];
    digestHexLower(bytes, 4, text);
    return out.setString(text);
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
    DigestAnswer a;
    StringBuffer offeredQop;
    parsed.getParam("realm", a.realm);
    parsed.getParam("nonce", a.nonce);
    a.hasAlgorithm = parsed.getParam("algorithm", a.algorithm);
    parsed.getParam("qop", offeredQop);
    a.hasOpaque = parsed.getParam("opaque", a.opaque);
    log.logDataSb("realm", a.realm);
    log.logDataSb("nonce", a.nonce);
    log.logDataSb("algorithm", a.algorithm);
    log.logDataSb("qop", offeredQop);

    a.algorithm.trimWhitespace();
    if (!a.algorithm.isEmpty() && !a.algorithm.equalsIgnoreCase("md5") && !a.algorithm.equalsIgnoreCase("md5-sess")) {
        log.logError("Unsupported algorithm for HTTP digest authentication.");
        return false;
    }
    if (!offeredQop.isEmpty() && !chooseQop(offeredQop, a.qop)) {
        log.logError("Unsupported qop for HTTP digest authentication.");
        return false;
    }
    if (!calcDigestCnonceAndResponse(a.algorithm.isEmpty() ? "md5" : a.algorithm.getString(), a.nonce.getString(),
                                     login, a.realm.getString(), password, method, a.qop.getString(), uri, a.cnonce,
                                     a.response, log))
        return false;
    a.login.setString(login);
    a.uri.setString(uri);
    a.nc.setString(kNonceCount);
    StringBuffer &out = authorization;
    writeDigestValue(a, out);
    if (log.m_verboseLogging)
        log.logDataSb("AuthorizationHdr", out);
    return true;
}

bool nextDigestAuthHeader(const char *previous, const char *password, const char *method, const char *uri,
                          StringBuffer &authorization, LogBase &log)
{
    LogContextExitor ctx(log, "nextDigestAuthHeader");
    authorization.clear();
    DigestChallenge parsed;
    if (!previous || !parsed.parse(previous))
        return false;
    DigestAnswer a;
    parsed.getParam("username", a.login);
    parsed.getParam("realm", a.realm);
    parsed.getParam("nonce", a.nonce);
    a.hasAlgorithm = parsed.getParam("algorithm", a.algorithm);
    a.hasOpaque = parsed.getParam("opaque", a.opaque);
    StringBuffer nc;
    if (parsed.getParam("qop", a.qop)) {
        parsed.getParam("nc", nc);
        parsed.getParam("cnonce", a.cnonce);
        if (!nextNonceCount(nc, a.nc)) {
            log.logError("The Digest value has no usable nonce count.");
            return false;
        }
    }
    a.uri.setString(uri ? uri : "");
    unsigned char ha1[16];
    calcDigestHA1(a.algorithm.isEmpty() ? "md5" : a.algorithm.getString(), a.login.getString(), a.realm.getString(),
                  password ? password : "", a.nonce.getString(), a.cnonce.getString(), ha1);
    char digits[33];
    calcDigestResponse(ha1, a.nonce.getString(), a.nc.getString(), a.cnonce.getString(), a.qop.getString(),
                       method ? method : "", a.uri.getString(), digits);
    std::memset(ha1, 0, sizeof ha1);
    a.response.setString(digits);
    writeDigestValue(a, authorization);
    log.logDataSb("nc", a.nc);
    return true;
}
