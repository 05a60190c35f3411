// Loads hostile bytes as a PFX with a password and without one (no MAC check),
// then hands out what a caller reads next: certificates and keys.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/containers/Pkcs12.h"
#include "pki/jks/UnshroudedKey2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    DataBuffer der;
    der.append(data, uint32_t(size));
    for (const char *password : {"secret", static_cast<const char *>(nullptr)}) {
        Pkcs12 p12;
        bool revert = false;
        p12.pkcs12FromDb(der, password, revert, log);
        for (int i = 0; i < p12.numCerts(); ++i)
            p12.certAt(i, log);
        delete p12.copyPrivateKeyAt(0);
    }
    return 0;
}
