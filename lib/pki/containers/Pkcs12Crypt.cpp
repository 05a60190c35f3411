// PKCS#12 key derivation (RFC 7292 B.2) and password-based encryption.
#include "pki/containers/Pkcs12.h"

#include <cstring>
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/cipher/SymSettings.h"
#include "crypto/hash/HashRegistry.h"

namespace {

// The first 64 password bytes are what the old rule kept: 32 UTF-16 units, no terminator.
constexpr uint32_t kCutPasswordBytes = 64;

// The hash's input block: v of the derivation.
uint32_t blockLength(int hashId) { return hashId == kHashSha384 || hashId == kHashSha512 ? 128 : 64; }

// src repeated to fill v * ceil(len / v) bytes (nothing for an empty src).
void appendRepeated(const DataBuffer &src, uint32_t v, DataBuffer &out)
{
    // The last repetition is cut where the total is reached: with v = 64, 8 bytes are repeated
    // eight times to fill 64, while 70 bytes give 128, the whole source and then its first 58
    // bytes.
    const uint32_t n = src.getSize();
    if (n == 0)
        return;
    const uint32_t total = v * ((n + v - 1) / v);
    for (uint32_t i = 0; i < total; ++i)
        out.appendChar(src.byteAt(i % n));
}

// block = (block + b1) mod 2^(8v), both big-endian v-byte numbers.
void addBlock(unsigned char *block, const unsigned char *b1, uint32_t v)
{
    // Works from the last byte, the least significant, towards the first. Adding 00 01 to 00 FF
    // gives a sum of 0x100 in the last byte, which stores 00 and carries 1, for 01 00. The carry
    // out of byte 0 is dropped, which is the reduction modulo 2^(8v).
    unsigned carry = 0;
    for (uint32_t i = v; i-- > 0;) {
        const unsigned sum = unsigned(block[i]) + b1[i] + carry;
        block[i] = static_cast<unsigned char>(sum);
        carry = sum >> 8;
    }
}

} // namespace

// 31 UTF-16 units and the terminator make exactly 64 bytes, so the cut changes nothing up to
// there. From 32 units on, the whole form has at least 66 bytes and the two forms derive different
// keys.
bool Pkcs12::isCutByOldRule(XString &password) { return password.getSizeUtf16() > 31; }

// Builds one input block string, D || S || P, hashes it for the given number of rounds, and takes
// output from the result until n bytes are there. Between passes the S and P blocks are changed,
// so that each pass yields new bytes. The id byte fills D, which is why the same password and salt
// give unrelated cipher keys, IVs and MAC keys.
bool Pkcs12::deriveKey(XString &password, bool nullPassword, const DataBuffer &salt, unsigned char id,
                       int iterations, const char *hashName, uint32_t n, DataBuffer &out, LogBase &log,
                       bool cutForm)
{
    out.setSecure(true);
    out.secureClear();
    const int hashId = _zdHash::hashIdFromName(hashName);
    const uint32_t u = _zdHash::hashLen(hashId);
    if (hashId == kHashInvalid || u == 0) {
        log.logError("Unsupported hash for PKCS12 key derivation.");
        return false;
    }
    // Checked before any hashing, since the count comes from the file and sets the running time.
    if (iterations > kMaxIterations) {
        log.logError("The PKCS12 iteration count is larger than this library accepts.");
        log.logDataLong("iterations", iterations);
        log.logDataLong("maxIterations", kMaxIterations);
        return false;
    }
    const uint32_t v = blockLength(hashId);
    DataBuffer pw;
    pw.setSecure(true);
    // An empty password still contributes its two zero terminator bytes, repeated to a full block;
    // the null form contributes none. The two give different keys, and the flag has no effect on a
    // password that is not empty.
    if (!(nullPassword && password.isEmpty()))
        password.getUtf16Be(true, pw);
    if (cutForm && pw.getSize() > kCutPasswordBytes)
        pw.shorten(pw.getSize() - kCutPasswordBytes);

    DataBuffer input; // D followed by I = S || P
    input.setSecure(true);
    input.appendCharN(id, v);
    appendRepeated(salt, v, input);
    appendRepeated(pw, v, input);
    const uint32_t iLen = input.getSize() - v;

    DataBuffer a, b1;
    a.setSecure(true);
    b1.setSecure(true);
    while (out.getSize() < n) {
        // The iterated hash runs in place: a file may ask for many rounds.
        unsigned char round[64], next[64];
        if (u > sizeof round)
            return false;
        _zdHash::doHashRaw(input.getData(), input.getSize(), hashId, round);
        // Starts at 1 because the hash over the whole input was the first round; a count of 1 or
        // less therefore means a single hash.
        for (int i = 1; i < iterations; ++i) {
            _zdHash::doHashRaw(round, u, hashId, next);
            std::memcpy(round, next, u);
        }
        a.secureClear();
        const bool kept = a.append(round, u);
        std::memset(round, 0, sizeof round);
        std::memset(next, 0, sizeof next);
        if (!kept)
            return false;
        // A 24-byte key from SHA-1 takes two passes: the first gives 20 bytes, the second only the
        // 4 still wanted. The loop ends there, without preparing blocks for a pass that will not
        // come.
        const uint32_t wanted = n - out.getSize();
        if (!out.append(a.getData(), wanted < u ? wanted : u))
            return false;
        if (wanted <= u)
            break;
        // B1 = (A repeated to v bytes) + 1; every block of I gains B1.
        b1.clearData();
        appendRepeated(a, v, b1);
        b1.shorten(b1.getSize() - v);
        // The number 1 as a big-endian value of v bytes; 128 is the largest v that blockLength
        // returns.
        unsigned char one[128] = {};
        one[v - 1] = 1;
        addBlock(b1.getData(), one, v);
        for (uint32_t off = 0; off < iLen; off += v)
            addBlock(input.getData() + v + off, b1.getData(), v);
    }
    return true;
}

bool Pkcs12::cryptOnce(bool encrypting, XString &password, bool nullPassword, bool cutForm, const char *hashName,
                       int cipherId, int keyBits, int ivLen, const DataBuffer &salt, int iterations, DataBuffer &in,
                       DataBuffer &out, LogBase &log)
{
    std::unique_ptr<_zdCrypt> crypt(_zdCrypt::createNewCrypt(cipherId));
    if (!crypt) {
        log.logError(encrypting ? "Invalid encryption algorithm ID for pkcs12 encrypt"
                                : "Failed to create encryptor for PKCS12 decryption");
        log.logDataLong("encAlgId", cipherId);
        return false;
    }
    _zdSymSettings settings;
    settings.setCbcPadded(keyBits, cipherId);
    settings.m_secretKey.setSecure(true);
    if (!deriveKey(password, nullPassword, salt, kIdKey, iterations, hashName, uint32_t(keyBits / 8),
                   settings.m_secretKey, log, cutForm)) {
        log.logError("PKCS12 derive key failed.");
        return false;
    }
    // Decrypting takes the IV length from the cipher, encrypting from the caller. A length of 1 or
    // less means that no IV is derived or set.
    const uint32_t ivBytes = encrypting ? (ivLen > 1 ? uint32_t(ivLen) : 0) : crypt->m_blockSize;
    if (ivBytes > 1) {
        DataBuffer iv;
        if (!deriveKey(password, nullPassword, salt, kIdIv, iterations, hashName, ivBytes, iv, log, cutForm)) {
            log.logError("PKCS12 derive IV failed.");
            return false;
        }
        settings.setIv(iv);
    }
    return encrypting ? crypt->encryptAll(settings, in, out, log) : crypt->decryptAll(settings, in, out, log);
}

bool Pkcs12::decryptPkcs12(const char *passwordUtf8, const char *hashName, int cipherId, int keyBits,
                           const DataBuffer &salt, int iterations, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    XString password;
    password.setFromUtf8(passwordUtf8 ? passwordUtf8 : "");
    const bool nullPassword = passwordUtf8 == nullptr;
    // Marks where this call's output begins, so that the retry can remove what a failed first
    // attempt appended without touching earlier bytes.
    const uint32_t start = out.getSize();
    if (cryptOnce(false, password, nullPassword, false, hashName, cipherId, keyBits, 0, salt, iterations, in, out,
                  log))
        return true;
    if (!isCutByOldRule(password))
        return false;
    out.shorten(out.getSize() - start);
    log.logInfo("Retrying with the password cut to its first 32 characters, as older writers derived the keys.");
    return cryptOnce(false, password, nullPassword, true, hashName, cipherId, keyBits, 0, salt, iterations, in, out,
                     log);
}

// Encrypts with the whole password only; the cut form exists for reading.
bool Pkcs12::encryptPkcs12(XString &password, const char *hashName, int cipherId, int keyBits, int ivLen,
                           const DataBuffer &salt, int iterations, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    return cryptOnce(true, password, false, false, hashName, cipherId, keyBits, ivLen, salt, iterations, in, out,
                     log);
}
