// HTTP Digest authentication (RFC 2617, RFC 7616): the Authorization value
// that answers a server's Digest challenge with MD5 or MD5-sess and the
// quality of protection "auth" or none. The answer to a challenge makes a
// fresh client nonce and uses the nonce count 1; each later request under the
// same challenge gets a value of its own with the next nonce count.
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"

// The whole Authorization value, beginning with "Digest", from the challenge
// (a WWW-Authenticate value). False, with authorization empty, for a challenge
// without a Digest challenge, for a qop list without "auth", for an algorithm
// other than MD5 and MD5-sess, or when the random source fails.
bool calcDigestAuthHeader(const char *login, const char *password, const char *method, const char *uri,
                          const char *challenge, StringBuffer &authorization, LogBase &log);

// The value for the next request under the challenge that previous (a value
// made here) answered: its user, realm, nonce, algorithm, qop, client nonce
// and opaque, the nonce count one higher, and this request's method and uri.
// False, with authorization empty, when previous is no Digest value.
bool nextDigestAuthHeader(const char *previous, const char *password, const char *method, const char *uri,
                          StringBuffer &authorization, LogBase &log);

// A new 8-digit client nonce and the response digits for it.
bool calcDigestCnonceAndResponse(const char *algorithm, const char *nonce, const char *login, const char *realm,
                                 const char *password, const char *method, const char *qop, const char *uri,
                                 StringBuffer &cnonce, StringBuffer &response, LogBase &log);

// HA1 (16 bytes): MD5 of login:realm:password, for "md5-sess" hashed again with nonce and cnonce.
void calcDigestHA1(const char *algorithm, const char *login, const char *realm, const char *password,
                   const char *nonce, const char *cnonce, unsigned char ha1[16]);

// The 32 lower-case response digits and a NUL; the two-part form when qop is empty.
void calcDigestResponse(const unsigned char ha1[16], const char *nonce, const char *nc, const char *cnonce,
                        const char *qop, const char *method, const char *uri, char response[33]);

// Two lower-case hexadecimal digits per byte, then a NUL.
void digestHexLower(const unsigned char *bytes, uint32_t count, char *out);
