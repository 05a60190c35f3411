// The fingerprints of SSH public keys: "<type> <bits> <colon hex>" of the
// MD5 and "SHA256:<base64>" of the SHA-256 of the key blob.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/ssh/SshMessage.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

// Turns public keys into fingerprint texts. The DSA and RSA entry points copy their key into a
// generic holder, which is encoded as an SSH key blob and hashed; the blob functions can also be
// called directly. Results are appended to the caller's buffer, which is not cleared first.
bool fingerprint(const char *type, uint32_t bits, _zdPublicKey &holder, StringBuffer &out)
{
    LogNull log;
    DataBuffer blob;
    if (!SshMessage::keyToPublicKeyBlob(holder, blob, log))
        return false;
    SshMessage::md5Fingerprint(type, bits, blob, out);
    return true;
}

} // namespace

void SshMessage::md5Fingerprint(const char *type, uint32_t bits, const DataBuffer &blob, StringBuffer &out)
{
    out.append(type);
    out.append(" ");
    out.appendUint32(bits);
    out.append(" ");
    md5FingerprintHex(blob, out);
}

void SshMessage::md5FingerprintHex(const DataBuffer &blob, StringBuffer &out)
{
    unsigned char md5[16];
    _zdHash::doHashRaw(blob.getData(), blob.getSize(), kHashMd5, md5);
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        if (i)
            out.appendChar(':');
        // High half first, in lower case: byte 0x3f gives "3f", and 16 bytes give 47 characters
        // with the colons.
        out.appendChar(kHex[md5[i] >> 4]);
        out.appendChar(kHex[md5[i] & 15]);
    }
}

void SshMessage::sha256Fingerprint(const DataBuffer &blob, StringBuffer &out)
{
    unsigned char sha[32];
    _zdHash::doHashRaw(blob.getData(), blob.getSize(), kHashSha256, sha);
    out.append("SHA256:");
    out.appendBase64(sha, 32);
    // 32 bytes encode to 44 characters ending in one "="; removing it leaves the usual 43.
    while (out.endsWith("="))
        out.shorten(1);
}

bool _zdDsa::sshDssFingerprint(const dsa_key &key, StringBuffer &out)
{
    _zdPublicKey holder;
    // The type must be set before getDsaKey is used. If the copy or the encoding fails, out is
    // left unchanged.
    holder.createKeyOfType(2);
    return holder.getDsaKey()->copyFrom(key) && fingerprint("ssh-dss", key.bitLength(), holder, out);
}

bool Rsa2::sshFingerprint(const rsa_key &key, StringBuffer &out)
{
    _zdPublicKey holder;
    holder.createKeyOfType(1);
    return holder.getRsaKey()->copyFrom(key) && fingerprint("ssh-rsa", key.get_ModulusBitLen(), holder, out);
}
