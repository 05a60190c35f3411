// The MD5 fingerprints of SSH public keys: "<type> <bits> <colon hex>".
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

bool fingerprint(const char *type, uint32_t bits, _zdPublicKey &holder, StringBuffer &out)
{
    LogNull log;
    DataBuffer blob;
    if (!SshMessage::keyToPublicKeyBlob(holder, blob, log))
        return false;
    unsigned char md5[16];
    _zdHash::doHashRaw(blob.getData(), blob.getSize(), kHashMd5, md5);
    static const char kHex[] = "0123456789abcdef";
    out.append(type);
    out.append(" ");
    out.appendUint32(bits);
    out.append(" ");
    for (int i = 0; i < 16; ++i) {
        if (i)
            out.appendChar(':');
        out.appendChar(kHex[md5[i] >> 4]);
        out.appendChar(kHex[md5[i] & 15]);
    }
    return true;
}

} // namespace

bool _zdDsa::sshDssFingerprint(const dsa_key &key, StringBuffer &out)
{
    _zdPublicKey holder;
    holder.createKeyOfType(2);
    return holder.getDsaKey()->copyFrom(key) && fingerprint("ssh-dss", key.bitLength(), holder, out);
}

bool Rsa2::sshFingerprint(const rsa_key &key, StringBuffer &out)
{
    _zdPublicKey holder;
    holder.createKeyOfType(1);
    return holder.getRsaKey()->copyFrom(key) && fingerprint("ssh-rsa", key.get_ModulusBitLen(), holder, out);
}
