// Loads hostile bytes as an RSA key in any DER form; a key that loads is
// written back and used once for a public-key operation.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DataBuffer der;
    der.append(data, uint32_t(size));
    rsa_key key;
    LogNull log;
    if (!key.loadRsaDer(der, log))
        return 0;
    DataBuffer out, sig, rec;
    key.toSpkiDer(out, log);
    key.toPkcs8Der(out, log);
    // Keep the arithmetic bounded: hostile keys may be huge.
    if (key.get_ModulusBitLen() > 4096)
        return 0;
    sig.appendCharN(1, key.modulusBytes());
    Rsa2::unsignSslSig(sig, key, rec, log);
    return 0;
}
