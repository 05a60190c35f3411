/*
 * Turns a pre-master secret into the master secret, the key block and the Finished verify data for
 * SSL 3.0 to TLS 1.2. The minor version picks the route: ssl3Expand and ssl3HandshakeHash for 0, a
 * PRF built on pHash for 1 to 3. The master secret has to come first, since keyBlock and
 * verifyData both take it as input; directionKeys then finds each side's part in the finished
 * block. The functions share no state, so a caller passes the version, the randoms and the
 * transcript each time.
 */
#include "net/tls/TlsKeyDerivation.h"

#include <cstring>

#include "core/platform/ByteOrder.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "net/tls/TlsCipherSuite.h"

using zandrel::crypto::secureZero;

namespace {

// The longest digest used here is SHA-384 with 48 bytes, and the MD5 and SHA-1 pair takes 36, so
// both fit.
constexpr uint32_t kMaxHashLen = 64;

// Zeroes the output when the computation failed, so it never holds stale bytes.
bool finish(bool ok, unsigned char *out, uint32_t outLen)
{
    // A null out gets here when the argument checks refuse it, so it is tested before the wipe.
    if (!ok && out)
        secureZero(out, outLen);
    return ok;
}

// P_hash (RFC 5246 §5): HMAC(secret, A(i) ‖ label ‖ seed) for A(1), A(2), ...,
// written (or, with xorInto, XORed) into out. Works on the pieces in place, so
// no input is too long for it.
bool pHash(int hashId, const unsigned char *secret, uint32_t secretLen, const char *label, const unsigned char *seed,
           uint32_t seedLen, unsigned char *out, uint32_t outLen, bool xorInto)
{
    const uint32_t hLen = _zdHash::hashLen(hashId);
    const auto *lab = reinterpret_cast<const unsigned char *>(label);
    const uint32_t labLen = uint32_t(std::strlen(label));
    unsigned char a[kMaxHashLen], block[kMaxHashLen];
    const unsigned char *first[2] = {lab, seed};
    const uint32_t firstLen[2] = {labLen, seedLen};
    // This is A(1), the start of the chain. If it fails, the loop is skipped and the caller's
    // finish() wipes the output.
    bool ok = Hmac::hmacPieces(first, firstLen, 2, secret, int(secretLen), hashId, a);
    for (uint32_t done = 0; ok && done < outLen;) {
        const unsigned char *pieces[3] = {a, lab, seed};
        const uint32_t lengths[3] = {hLen, labLen, seedLen};
        ok = Hmac::hmacPieces(pieces, lengths, 3, secret, int(secretLen), hashId, block);
        // The last block is cut to what is left: 48 bytes with SHA-256 are written as 32 and then
        // 16.
        const uint32_t n = outLen - done < hLen ? outLen - done : hLen;
        // With xorInto, out must already hold the bytes of an earlier pass, as prfTls1 arranges.
        for (uint32_t i = 0; ok && i < n; ++i)
            out[done + i] = xorInto ? uint8_t(out[done + i] ^ block[i]) : block[i];
        done += n;
        // A(i + 1) = HMAC(secret, A(i)); block is free again here.
        if (ok && done < outLen) {
            // The count of 1 feeds in only pieces[0], which is A(i). The result goes to block
            // first, so the HMAC does not write over its own input.
            ok = Hmac::hmacPieces(pieces, &hLen, 1, secret, int(secretLen), hashId, block);
            std::memcpy(a, block, hLen);
        }
    }
    // Both buffers come from the secret, and block can still hold bytes of the key just produced,
    // so neither is left on the stack.
    secureZero(a, sizeof a);
    secureZero(block, sizeof block);
    return ok;
}

bool validArgs(const unsigned char *secret, uint32_t secretLen, const char *label, const unsigned char *seed,
               uint32_t seedLen, const unsigned char *out)
{
    // An empty secret or seed may be null, but one with a length may not. The label is measured
    // with strlen, so it must be present and end in a NUL.
    return out && label && (secret || !secretLen) && (seed || !seedLen);
}

// The PRF of a TLS version over two randoms joined as the seed.
bool prfOverRandoms(int32_t minor, bool sha384, const unsigned char *secret, uint32_t secretLen, const char *label,
                    const unsigned char *first, const unsigned char *second, unsigned char *out, uint32_t outLen)
{
    // The order of the randoms changes the result and is the caller's choice: masterSecret passes
    // the client's first, keyBlock the server's.
    unsigned char seed[2 * kTlsRandomLen];
    std::memcpy(seed, first, kTlsRandomLen);
    std::memcpy(seed + kTlsRandomLen, second, kTlsRandomLen);
    return TlsKeyDerivation::prf(minor, sha384, secret, secretLen, label, seed, sizeof seed, out, outLen);
}

// A label for each sender makes the two Finished values differ even over the same transcript.
const char *finishedLabel(bool clientSender) { return clientSender ? "client finished" : "server finished"; }

// The transcript hash that the PRF of a TLS version takes as its seed: MD5 ‖ SHA-1
// before TLS 1.2, the PRF's own hash at TLS 1.2. Returns its length.
uint32_t handshakeHash(int32_t minor, bool sha384, const unsigned char *transcript, uint32_t transcriptLen,
                       unsigned char out[kMaxHashLen])
{
    // MD5 fills bytes 0 to 15 and SHA-1 bytes 16 to 35, which gives the 36; sha384 has no effect
    // on this path. SSL 3.0 must not come here, because its handshake hash also mixes in the
    // master secret.
    if (minor != 3) {
        _zdHash::doHashRaw(transcript, transcriptLen, kHashMd5, out);
        _zdHash::doHashRaw(transcript, transcriptLen, kHashSha1, out + 16);
        return 36;
    }
    const int id = sha384 ? kHashSha384 : kHashSha256;
    _zdHash::doHashRaw(transcript, transcriptLen, id, out);
    return _zdHash::hashLen(id);
}

} // namespace

namespace TlsKeyDerivation {

bool prfTls12(bool sha384, const unsigned char *secret, uint32_t secretLen, const char *label,
              const unsigned char *seed, uint32_t seedLen, unsigned char *out, uint32_t outLen)
{
    if (!validArgs(secret, secretLen, label, seed, seedLen, out))
        return finish(false, out, outLen);
    return finish(pHash(sha384 ? kHashSha384 : kHashSha256, secret, secretLen, label, seed, seedLen, out, outLen,
                        false),
                  out, outLen);
}

bool prfTls1(const unsigned char *secret, uint32_t secretLen, const char *label, const unsigned char *seed,
             uint32_t seedLen, unsigned char *out, uint32_t outLen)
{
    if (!validArgs(secret, secretLen, label, seed, seedLen, out))
        return finish(false, out, outLen);
    // A 48-byte secret gives two halves of 24. A 47-byte one also gives 24 each, the second
    // starting at offset 23, so byte 23 is in both.
    const uint32_t half = (secretLen + 1) / 2;
    // The MD5 pass writes the output and the SHA-1 pass XORs into it, so they cannot trade places
    // unless the flags do too. If the second pass fails, finish() clears the MD5 stream already
    // written.
    const bool ok = pHash(kHashMd5, secret, half, label, seed, seedLen, out, outLen, false) &&
                    pHash(kHashSha1, secret + (secretLen - half), half, label, seed, seedLen, out, outLen, true);
    return finish(ok, out, outLen);
}

bool prf(int32_t minor, bool sha384, const unsigned char *secret, uint32_t secretLen, const char *label,
         const unsigned char *seed, uint32_t seedLen, unsigned char *out, uint32_t outLen)
{
    if (minor == 3)
        return prfTls12(sha384, secret, secretLen, label, seed, seedLen, out, outLen);
    if (minor == 1 || minor == 2)
        return prfTls1(secret, secretLen, label, seed, seedLen, out, outLen);
    // A minor above 3 ends here as well, so an unknown version fails instead of borrowing another
    // version's PRF.
    return finish(false, out, outLen);
}

bool ssl3Expand(const unsigned char *secret, uint32_t secretLen, const unsigned char *first,
                const unsigned char *second, unsigned char *out, uint32_t outLen)
{
    // Sixteen rounds of 16 bytes make 256, exactly kTlsKeyBlockLen. The same limit keeps the
    // longest label, 16 letters, inside its buffer.
    if (!out || !secret || !first || !second || outLen > 16 * 16)
        return finish(false, out, outLen);
    unsigned char label[16], sha[20], md5[16];
    for (uint32_t i = 0, done = 0; done < outLen; ++i) {
        // Round i repeats one letter i + 1 times, so i = 2 gives "CCC". The label is what makes
        // each round's digest different.
        std::memset(label, int('A' + i), i + 1);
        const unsigned char *inner[4] = {label, secret, first, second};
        const uint32_t innerLen[4] = {i + 1, secretLen, kTlsRandomLen, kTlsRandomLen};
        _zdHash::hashPieces(inner, innerLen, 4, kHashSha1, sha);
        const unsigned char *outer[2] = {secret, sha};
        const uint32_t outerLen[2] = {secretLen, 20};
        _zdHash::hashPieces(outer, outerLen, 2, kHashMd5, md5);
        const uint32_t n = outLen - done < 16 ? outLen - done : 16;
        std::memcpy(out + done, md5, n);
        done += n;
    }
    secureZero(sha, sizeof sha);
    secureZero(md5, sizeof md5);
    return true;
}

bool masterSecret(int32_t minor, bool sha384, const unsigned char *preMaster, uint32_t preMasterLen,
                  const unsigned char *clientRandom, const unsigned char *serverRandom, unsigned char *out)
{
    // Tested before the version is looked at, because prfOverRandoms copies 32 bytes from each
    // random without a check of its own.
    if (!clientRandom || !serverRandom)
        return finish(false, out, kTlsMasterSecretLen);
    if (minor == 0)
        return ssl3Expand(preMaster, preMasterLen, clientRandom, serverRandom, out, kTlsMasterSecretLen);
    return prfOverRandoms(minor, sha384, preMaster, preMasterLen, "master secret", clientRandom, serverRandom, out,
                          kTlsMasterSecretLen);
}

bool extendedMasterSecret(int32_t minor, bool sha384, const unsigned char *preMaster, uint32_t preMasterLen,
                          const unsigned char *transcript, uint32_t transcriptLen, unsigned char *out)
{
    // The range test matters because handshakeHash treats each minor other than 3 as the MD5 and
    // SHA-1 case.
    if (minor < 1 || minor > 3 || (!transcript && transcriptLen))
        return finish(false, out, kTlsMasterSecretLen);
    unsigned char sessionHash[kMaxHashLen];
    // The seed is 36 bytes for minor 1 and 2, and 32 or 48 for minor 3. It takes the place of the
    // two randoms used by masterSecret.
    const uint32_t n = handshakeHash(minor, sha384, transcript, transcriptLen, sessionHash);
    const bool ok = prf(minor, sha384, preMaster, preMasterLen, "extended master secret", sessionHash, n, out,
                        kTlsMasterSecretLen);
    secureZero(sessionHash, sizeof sessionHash);
    return ok;
}

bool keyBlock(int32_t minor, bool sha384, const unsigned char *master, const unsigned char *clientRandom,
              const unsigned char *serverRandom, unsigned char *out)
{
    if (!master || !clientRandom || !serverRandom)
        return finish(false, out, kTlsKeyBlockLen);
    // The server's random goes first here, the reverse of masterSecret. Both sides must use the
    // same order or their keys will not agree.
    if (minor == 0)
        return ssl3Expand(master, kTlsMasterSecretLen, serverRandom, clientRandom, out, kTlsKeyBlockLen);
    return prfOverRandoms(minor, sha384, master, kTlsMasterSecretLen, "key expansion", serverRandom, clientRandom,
                          out, kTlsKeyBlockLen);
}

TlsDirectionKeys directionKeys(const TlsCipherSuite &suite, const unsigned char *block, bool client)
{
    // The block holds client MAC, server MAC, client key, server key, client IV, server IV. With
    // lengths 20, 16 and 16, the client's parts start at 0, 40 and 72 and the server's at 20, 56
    // and 88, 104 bytes in all. The returned pointers point into block, so it must outlive them.
    const uint32_t m = uint32_t(suite.macKeyLen), k = uint32_t(suite.keyLen), v = uint32_t(suite.fixedIvLen);
    const uint32_t side = client ? 0 : 1;
    return {block + side * m, m, block + 2 * m + side * k, k, block + 2 * m + 2 * k + side * v, v};
}

bool ssl3HandshakeHash(const unsigned char *master, const unsigned char *transcript, uint32_t transcriptLen,
                       const char *sender, unsigned char *out)
{
    if (!master || !out || (!transcript && transcriptLen))
        return finish(false, out, kTlsSsl3FinishedLen);
    // A sender is read as exactly 4 bytes, without its NUL. With none, the piece has length 0 and
    // the empty string only supplies a pointer.
    const uint32_t senderLen = sender ? 4 : 0;
    unsigned char pad1[48], pad2[48], inner[20];
    std::memset(pad1, 0x36, sizeof pad1);
    std::memset(pad2, 0x5C, sizeof pad2);
    // MD5 with 48-byte pads, then SHA-1 with 40-byte pads.
    const int ids[2] = {kHashMd5, kHashSha1};
    // outLens is both the length of the inner digest and the step of dst, so the MD5 part lands at
    // offset 0 and the SHA-1 part at 16.
    const uint32_t padLens[2] = {48, 40}, outLens[2] = {16, 20};
    unsigned char *dst = out;
    for (int i = 0; i < 2; ++i) {
        const unsigned char *in[4] = {transcript, reinterpret_cast<const unsigned char *>(sender ? sender : ""), master,
                                      pad1};
        const uint32_t inLen[4] = {transcriptLen, senderLen, kTlsMasterSecretLen, padLens[i]};
        _zdHash::hashPieces(in, inLen, 4, ids[i], inner);
        const unsigned char *outer[3] = {master, pad2, inner};
        const uint32_t outerLen[3] = {kTlsMasterSecretLen, padLens[i], outLens[i]};
        _zdHash::hashPieces(outer, outerLen, 3, ids[i], dst);
        dst += outLens[i];
    }
    secureZero(inner, sizeof inner);
    return true;
}

bool calcFinishedSsl3(const unsigned char *master, const unsigned char *transcript, uint32_t transcriptLen,
                      bool clientSender, unsigned char *out)
{
    return ssl3HandshakeHash(master, transcript, transcriptLen, clientSender ? "CLNT" : "SRVR", out);
}

bool calcFinishedTls1(const unsigned char *master, const unsigned char *transcript, uint32_t transcriptLen,
                      bool clientSender, unsigned char *out)
{
    if (!master || !out || (!transcript && transcriptLen))
        return finish(false, out, 12);
    unsigned char seed[kMaxHashLen];
    // Minor 1 stands for TLS 1.0 and 1.1 alike, as both take the 36-byte seed.
    const uint32_t n = handshakeHash(1, false, transcript, transcriptLen, seed);
    const bool ok = prfTls1(master, kTlsMasterSecretLen, finishedLabel(clientSender), seed, n, out, 12);
    secureZero(seed, sizeof seed);
    return ok;
}

bool calcFinishedTls12(bool sha384, const unsigned char *master, const unsigned char *transcript,
                       uint32_t transcriptLen, bool clientSender, unsigned char *out, uint32_t outLen)
{
    if (!master || !out || (!transcript && transcriptLen))
        return finish(false, out, outLen);
    unsigned char seed[kMaxHashLen];
    // The transcript hash and the PRF must use the same hash, so sha384 goes to both calls.
    const uint32_t n = handshakeHash(3, sha384, transcript, transcriptLen, seed);
    const bool ok = prfTls12(sha384, master, kTlsMasterSecretLen, finishedLabel(clientSender), seed, n, out, outLen);
    secureZero(seed, sizeof seed);
    return ok;
}

bool verifyData(int32_t minor, const TlsCipherSuite &suite, const unsigned char *master,
                const unsigned char *transcript, uint32_t transcriptLen, bool clientSender, unsigned char *out,
                uint32_t &outLen)
{
    // A refused suite length leaves this 0. On the other paths the length is set before the
    // computation, so callers must go by the return value and not by outLen.
    outLen = 0;
    if (minor == 0) {
        outLen = kTlsSsl3FinishedLen;
        return calcFinishedSsl3(master, transcript, transcriptLen, clientSender, out);
    }
    if (minor == 3) {
        // The length comes from the suite, and out holds only kTlsMaxVerifyDataLen bytes, so it is
        // bounded before anything is written.
        const uint32_t n = uint32_t(suite.verifyDataLen);
        if (n == 0 || n > kTlsMaxVerifyDataLen)
            return false;
        outLen = n;
        return calcFinishedTls12(suite.prfIsSha384(), master, transcript, transcriptLen, clientSender, out, n);
    }
    outLen = 12;
    return calcFinishedTls1(master, transcript, transcriptLen, clientSender, out);
}

} // namespace TlsKeyDerivation
