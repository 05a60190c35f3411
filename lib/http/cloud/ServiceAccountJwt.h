// The service-account JWT bearer grant: the RS256-signed assertion with
// JSON-escaped claims, and the access token read from the endpoint's JSON reply.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class DataBuffer;
class LogBase;
class rsa_key;

struct SvcAccountClaims {
    StringBuffer iss;
    StringBuffer scope;
    StringBuffer sub;  // empty: no "sub" member
    StringBuffer aud;  // empty: the default token endpoint
};

class ServiceAccountJwt {
public:
    static constexpr const char *kDefaultTokenUrl = "https://oauth2.googleapis.com/o/oauth2/token";
    static constexpr const char *kGrantType = "urn:ietf:params:oauth:grant-type:jwt-bearer";

    // {"iss":..,"scope":..,"aud":..[,"sub":..],"exp":..,"iat":..} with every text JSON-escaped.
    static void buildClaimSet(const SvcAccountClaims &claims, int64_t issuedAt, int32_t lifetimeSeconds,
                              StringBuffer &out);
    // header64 "." claims64 "." signature64; false when the key cannot sign.
    static bool buildJwt(const SvcAccountClaims &claims, int32_t lifetimeSeconds, const rsa_key &key,
                         StringBuffer &jwt, LogBase &log);
    // The top-level "access_token" of a 2xx JSON reply, trimmed; false otherwise.
    static bool tokenFromReply(int32_t statusCode, const StringBuffer &reply, StringBuffer &token, LogBase &log);
    // The reply with every occurrence of the token replaced by "****".
    static void maskToken(const StringBuffer &reply, const StringBuffer &token, StringBuffer &out);

private:
    static void appendBase64Url(const void *bytes, uint32_t n, StringBuffer &out);
};
