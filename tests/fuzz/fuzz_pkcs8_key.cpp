// Hostile bytes as PKCS#8, plain or encrypted under any scheme it names.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/containers/Pkcs8.h"
#include "pki/keys/ZdPublicKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    DataBuffer der;
    der.append(data, uint32_t(size));
    XString password("secret");
    _zdPublicKey key;
    if (Pkcs8::pkcs8DerToKey(der, password, key, log)) {
        DataBuffer out;
        key.toPrivKeyDer(true, out, log);
    }
    return 0;
}
