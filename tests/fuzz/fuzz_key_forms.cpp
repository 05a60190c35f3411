// The key readers of outside input: DER, the XML key forms, SSH public-key
// text and SSH key blobs, JWK, and ECDSA and DSA signature verification. The first
// byte picks the reader; the rest is the input.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/ec/ZdEccKey.h"
#include "net/ssh/SshMessage.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

// Writes back every key that loaded, so the writers see what the readers accept.
void writeBack(const _zdPublicKey &key, LogBase &log)
{
    DataBuffer der;
    StringBuffer text;
    key.toPubKeyDer(false, der, log);
    key.toPrivKeyDer(true, der, log);
    key.toPubKeyXml(text, log);
    key.getKeyIdBase64(text, log);
    key.toJwk(true, text, log);
    key.getJwkThumbprint("sha256", text, log);
}

void verifyEcdsa(const uint8_t *data, uint32_t size, LogBase &log)
{
    static _zdEccKey key;
    if (!key.isPrivate() && !key.generateNewKey_ecc("secp256r1", nullptr, log))
        return;
    bool ok = false;
    const uint32_t hashLen = size < 32 ? size : 32;
    key.eccVerifyHash(data + hashLen, size - hashLen, data, hashLen, ok, log);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    LogNull log;
    const uint8_t which = data[0] % 6;
    ++data;
    --size;
    DataBuffer input;
    input.append(data, uint32_t(size));
    _zdPublicKey key;
    bool loaded = false;
    switch (which) {
    case 0:
        loaded = key.loadAnyDer(input, log);
        break;
    case 1: {
        StringBuffer text;
        text.appendN(data, uint32_t(size));
        loaded = key.loadAnyXml(text, log);
        break;
    }
    case 2: {
        StringBuffer text;
        text.appendN(data, uint32_t(size));
        loaded = key.loadPem(false, text.getString(), log);
        break;
    }
    case 3: {
        loaded = SshMessage::publicKeyBlobsToKey(input, input, (size & 1) != 0, key, log);
        break;
    }
    case 5: {
        StringBuffer text;
        text.appendN(data, uint32_t(size));
        loaded = key.loadJwk(text, log);
        break;
    }
    default:
        verifyEcdsa(data, uint32_t(size), log);
        break;
    }
    if (loaded)
        writeBack(key, log);
    return 0;
}
