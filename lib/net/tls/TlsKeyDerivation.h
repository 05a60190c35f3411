// The secrets of a TLS connection: the pseudo-random functions of SSL 3.0,
// TLS 1.0/1.1 and TLS 1.2, the master secret, the key block and where each
// key sits in it, and the Finished verify data.
//
// Versions are the minor byte of the wire version: 0 SSL 3.0, 1 and 2
// TLS 1.0/1.1, 3 TLS 1.2. Every function writes exactly the output length or,
// on failure, zeroes the output and returns false: no caller ever sees stale
// key bytes.
#pragma once

#include <cstdint>

struct TlsCipherSuite;

constexpr uint32_t kTlsRandomLen = 32;
constexpr uint32_t kTlsMasterSecretLen = 48;
constexpr uint32_t kTlsKeyBlockLen = 256;
constexpr uint32_t kTlsSsl3FinishedLen = 36;
constexpr uint32_t kTlsMaxVerifyDataLen = 36;

// The pieces of one direction in a key block (RFC 2246 §6.3 order).
struct TlsDirectionKeys {
    const unsigned char *macSecret;
    uint32_t macSecretLen;
    const unsigned char *key;
    uint32_t keyLen;
    const unsigned char *iv;
    uint32_t ivLen;
};

namespace TlsKeyDerivation {

// RFC 5246 §5 with HMAC-SHA-384 when sha384, else HMAC-SHA-256.
bool prfTls12(bool sha384, const unsigned char *secret, uint32_t secretLen, const char *label,
              const unsigned char *seed, uint32_t seedLen, unsigned char *out, uint32_t outLen);
// RFC 2246 §5: P_MD5 over the first half of the secret XOR P_SHA1 over the
// second; the halves share the middle byte of an odd-length secret.
bool prfTls1(const unsigned char *secret, uint32_t secretLen, const char *label, const unsigned char *seed,
             uint32_t seedLen, unsigned char *out, uint32_t outLen);
// The PRF of a TLS version (1 to 3); SSL 3.0 has none and fails.
bool prf(int32_t minor, bool sha384, const unsigned char *secret, uint32_t secretLen, const char *label,
         const unsigned char *seed, uint32_t seedLen, unsigned char *out, uint32_t outLen);
// SSL 3.0's expansion: 16-byte blocks MD5(secret ‖ SHA-1(label ‖ secret ‖ first ‖ second)) with the
// labels "A", "BB", "CCC", ...; at most 16 blocks.
bool ssl3Expand(const unsigned char *secret, uint32_t secretLen, const unsigned char *first,
                const unsigned char *second, unsigned char *out, uint32_t outLen);

// 48 bytes from the pre-master secret and the two 32-byte randoms.
bool masterSecret(int32_t minor, bool sha384, const unsigned char *preMaster, uint32_t preMasterLen,
                  const unsigned char *clientRandom, const unsigned char *serverRandom, unsigned char *out);
// RFC 7627 §4: 48 bytes from the pre-master secret and the session hash, the
// transcript hash (as the version's Finished takes it) of every handshake
// message through the ClientKeyExchange. TLS 1.0 to 1.2 only.
bool extendedMasterSecret(int32_t minor, bool sha384, const unsigned char *preMaster, uint32_t preMasterLen,
                          const unsigned char *transcript, uint32_t transcriptLen, unsigned char *out);
// The 256-byte key block from the 48-byte master secret.
bool keyBlock(int32_t minor, bool sha384, const unsigned char *master, const unsigned char *clientRandom,
              const unsigned char *serverRandom, unsigned char *out);
// Where the client's (client true) or the server's write keys sit in a key block of the suite.
TlsDirectionKeys directionKeys(const TlsCipherSuite &suite, const unsigned char *keyBlock, bool client);

// The verify data of the Finished the client (clientSender) or the server
// sends, over the transcript; outLen receives 36 for SSL 3.0, else the
// suite's verify-data length. out holds kTlsMaxVerifyDataLen bytes.
bool verifyData(int32_t minor, const TlsCipherSuite &suite, const unsigned char *master,
                const unsigned char *transcript, uint32_t transcriptLen, bool clientSender, unsigned char *out,
                uint32_t &outLen);
// SSL 3.0's handshake hash MD5(master ‖ pad2 ‖ MD5(transcript ‖ sender ‖ master ‖ pad1)) ‖ the same with
// SHA-1: the Finished with sender "CLNT" or "SRVR", the CertificateVerify with none (null).
bool ssl3HandshakeHash(const unsigned char *master, const unsigned char *transcript, uint32_t transcriptLen,
                       const char *sender, unsigned char *out);
bool calcFinishedSsl3(const unsigned char *master, const unsigned char *transcript, uint32_t transcriptLen,
                      bool clientSender, unsigned char *out);
bool calcFinishedTls1(const unsigned char *master, const unsigned char *transcript, uint32_t transcriptLen,
                      bool clientSender, unsigned char *out);
bool calcFinishedTls12(bool sha384, const unsigned char *master, const unsigned char *transcript,
                       uint32_t transcriptLen, bool clientSender, unsigned char *out, uint32_t outLen);

} // namespace TlsKeyDerivation
