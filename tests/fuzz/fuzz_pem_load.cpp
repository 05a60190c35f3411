// Hostile text as PEM: items, attribute blocks, DEK-Info headers, p7b, bare
// base64 key DER; then the first keys the key loaders take.
#include <cstddef>
#include <cstdint>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/api/ClsPem.h"
#include "pki/keys/ZdPublicKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    XString text, password("secret");
    text.appendUtf8N(reinterpret_cast<const char *>(data), uint32_t(size));
    ClsPem pem;
    pem.loadPem(text, password, nullptr, log);
    _zdPublicKey key;
    pem.getFirstValidPublicKey(key, log);
    pem.getFirstValidPrivateKey(key, log);
    for (int i = 0; i < pem.get_CertCount(); ++i)
        pem.certAt(i, log);
    return 0;
}
