// The key holder's PEM writers: public and private keys, and the
// traditional encrypted form with Proc-Type and DEK-Info headers.
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "pki/containers/Pkcs8.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

// "-----BEGIN <label>-----", base64 in 64-character lines, CR LF line ends.
void appendPem(const char *label, const char *headers, const DataBuffer &der, StringBuffer &out)
{
    out.append("-----BEGIN ");
    out.append(label);
    out.append("-----\r\n");
    // The base64 starts right after the headers, so a caller that passes some must end them with
    // the blank line that separates them from the body.
    if (headers)
        out.append(headers);
    StringBuffer b64;
    b64.appendBase64(der.getData(), der.getSize());
    const char *p = b64.getString();
    // 100 characters make lines of 64 and 36. An exact multiple of 64 ends without an empty line,
    // and empty input writes no body line.
    for (uint32_t left = b64.getSize(); left > 0;) {
        const uint32_t n = left < 64 ? left : 64;
        out.appendN(p, n);
        out.append("\r\n");
        p += n;
        left -= n;
    }
    out.append("-----END ");
    out.append(label);
    out.append("-----\r\n");
}

// Anything neither RSA nor DSA is labelled EC, an empty holder too, so callers must rule that out
// first.
const char *traditionalLabel(const _zdPublicKey &key)
{
    return key.isRsa() ? "RSA PRIVATE KEY" : key.isDsa() ? "DSA PRIVATE KEY" : "EC PRIVATE KEY";
}

// The DEK-Info name of a cipher and key size; null for one the PEM readers do not know.
const char *dekName(int cipherId, int keyBits)
{
    // Triple DES is counted as three 8-byte keys, parity bits included: 24 bytes, hence 192 bits
    // and not 168.
    if (cipherId == kCipherDes && keyBits == 192)
        return "DES-EDE3-CBC";
    if (cipherId == kCipherAes)
        return keyBits == 128 ? "AES-128-CBC" : keyBits == 192 ? "AES-192-CBC" : keyBits == 256 ? "AES-256-CBC" : nullptr;
    return nullptr;
}

} // namespace

bool _zdPublicKey::toPublicKeyPem(bool pkcs1, StringBuffer &out, LogBase &log) const
{
    DataBuffer der;
    if (!toPubKeyDer(pkcs1, der, log))
        return false;
    // The label has to agree with the DER. Only RSA has the separate PKCS #1 label; other keys are
    // labelled "PUBLIC KEY" whatever pkcs1 says.
    appendPem(pkcs1 && isRsa() ? "RSA PUBLIC KEY" : "PUBLIC KEY", nullptr, der, out);
    return true;
}

bool _zdPublicKey::toPrivateKeyPem(bool traditional, StringBuffer &out, LogBase &log) const
{
    if (isEmpty()) {
        log.logError("No public key.");
        return false;
    }
    DataBuffer der;
    der.setSecure(true);
    if (!toPrivKeyDer(traditional, der, log))
        return false;
    // Marked secure after the DER has been made but before the key text is added, so a failure
    // leaves out unchanged.
    out.setSecure(true);
    appendPem(traditional ? traditionalLabel(*this) : "PRIVATE KEY", nullptr, der, out);
    return true;
}

// A holder with a private key writes that key, not its public half. flag is passed on as
// traditional for a private key and as pkcs1 for a public one.
bool _zdPublicKey::toPem(bool flag, StringBuffer &out, LogBase &log) const
{
    return isPrivateKey() ? toPrivateKeyPem(flag, out, log) : toPublicKeyPem(flag, out, log);
}

// Derives the cipher key for traditional encrypted PEM from the password. The salt is the first 8
// bytes of the IV, even when the IV has 16, which is why a shorter one is refused.
bool _zdPublicKey::setOpenSshPassword(const XString &password, const DataBuffer &iv, uint32_t keyLen, DataBuffer &key,
                                      LogBase &log)
{
    if (iv.getSize() < 8) {
        log.logError("No IV found in DEK-Info header.");
        return false;
    }
    XString pw;
    pw.copyFromX(password);
    const char *ansi = pw.getAnsi();
    uint32_t pwLen = 0;
    while (ansi[pwLen])
        ++pwLen;
    // D_i = MD5(D_{i-1} || P || S), concatenated until keyLen bytes.
    key.clearData();
    key.setSecure(true);
    unsigned char d[16];
    uint32_t dLen = 0;
    // The first round gives the previous digest a length of 0, so d is not read before it is
    // filled. For keyLen 24, round one adds 16 bytes and round two the first 8 of its digest;
    // keyLen 32 takes both digests whole.
    while (key.getSize() < keyLen) {
        const unsigned char *pieces[] = {d, reinterpret_cast<const unsigned char *>(ansi), iv.getData()};
        const uint32_t lengths[] = {dLen, pwLen, 8};
        _zdHash::hashPieces(pieces, lengths, 3, kHashMd5, d);
        dLen = 16;
        const uint32_t take = keyLen - key.getSize() < 16 ? keyLen - key.getSize() : 16;
        key.append(d, take);
    }
    return true;
}

// Turns a cipher name into the numbers the encrypted writers take. Case and surrounding blanks do
// not matter, and a null or empty name selects triple DES. The outputs are set only when it
// returns true.
bool _zdPublicKey::pkcs8EncryptionParams(const char *name, int &cipherId, int &keyBits, int &ivLen, LogBase &log)
{
    StringBuffer n(name ? name : "");
    n.trimWhitespace();
    n.toLowerCase();
    if (n.equals("aes128") || n.equals("aes192") || n.equals("aes256")) {
        cipherId = kCipherAes;
        keyBits = n.equals("aes128") ? 128 : n.equals("aes192") ? 192 : 256;
        ivLen = 16;
        return true;
    }
    if (n.getSize() == 0 || n.equals("3des") || n.equals("des3")) {
        cipherId = kCipherDes;
        keyBits = 192;
        ivLen = 8;
        return true;
    }
    // A misspelt name must not quietly fall back to triple DES.
    log.logError("Unsupported PKCS#8 cipher name.");
    log.logData("cipher", n.getString());
    return false;
}

bool _zdPublicKey::toPrivateKeyEncryptedPem(bool traditional, const XString &password, int cipherId, int keyBits,
                                            int ivLen, StringBuffer &out, LogBase &log) const
{
    LogContextExitor ctx(log, "toPrivateKeyEncryptedPem");
    if (!isPrivateKey()) {
        log.logError("Not a private key.");
        return false;
    }
    // EC keys go out as encrypted PKCS #8 even when the traditional form is asked for, so below
    // this point the key is RSA or DSA.
    if (!traditional || isEcc())
        return toEncryptedPkcs8Pem(password, cipherId, keyBits, ivLen, out, log);
    const char *dek = dekName(cipherId, keyBits);
    // In CBC mode the IV is one cipher block: 16 bytes for AES, 8 for DES. Any other length is
    // refused before random bytes are drawn.
    if (!dek || ivLen != (cipherId == kCipherAes ? 16 : 8)) {
        log.logError("Unsupported cipher for an encrypted PEM key.");
        return false;
    }
    DataBuffer iv, key, der, enc;
    if (!ZandrelRand::genRandomBytes(uint32_t(ivLen), iv)) {
        log.logError("Failed to generate random IV.");
        return false;
    }
    der.setSecure(true);
    // The IV must exist before the key, because its first 8 bytes are the salt. keyBits / 8 is the
    // key length in bytes, 192 giving 24.
    if (!setOpenSshPassword(password, iv, uint32_t(keyBits / 8), key, log) || !toPrivKeyDer(true, der, log))
        return false;
    std::unique_ptr<_zdCrypt> crypt(_zdCrypt::createNewCrypt(cipherId));
    _zdSymSettings s;
    s.m_cipherMode = kModeCbc;
    s.m_paddingScheme = 0;
    s.m_keyLength = keyBits;
    s.m_secretKey.append(key.getData(), key.getSize());
    s.setIv(iv);
    if (!crypt || !crypt->encryptAll(s, der, enc, log)) {
        log.logError("Failed to encrypt the private key.");
        return false;
    }
    // The headers tell a reader the cipher and the IV, which it needs both to derive the key from
    // the password and to decrypt. A 16-byte IV is written as 32 hex digits. The double line end
    // closes the headers.
    StringBuffer headers("Proc-Type: 4,ENCRYPTED\r\nDEK-Info: ");
    headers.append(dek);
    headers.append(",");
    headers.appendHexData(iv.getData(), iv.getSize(), false);
    headers.append("\r\n\r\n");
    appendPem(traditionalLabel(*this), headers.getString(), enc, out);
    return true;
}

// Encrypts the same PKCS #8 DER that toPrivateKeyPem writes under "PRIVATE KEY". If that DER
// cannot be made, the encryption step is not run.
bool _zdPublicKey::toEncryptedPkcs8Der(const XString &password, int cipherId, int keyBits, int ivLen,
                                       DataBuffer &out, LogBase &log) const
{
    DataBuffer der;
    der.setSecure(true);
    XString pw;
    pw.setSecure(true);
    pw.copyFromX(password);
    return toPrivKeyDer(false, der, log) && Pkcs8::getPkcs8Encrypted(der, pw, cipherId, keyBits, ivLen, out, log);
}

bool _zdPublicKey::toEncryptedPkcs8Pem(const XString &password, int cipherId, int keyBits, int ivLen,
                                       StringBuffer &out, LogBase &log) const
{
    DataBuffer der;
    if (!toEncryptedPkcs8Der(password, cipherId, keyBits, ivLen, der, log))
        return false;
    // No headers here: encrypted PKCS #8 carries its algorithm and parameters inside the DER.
    appendPem("ENCRYPTED PRIVATE KEY", nullptr, der, out);
    return true;
}
