// Loads hostile bytes as a PKCS#7 message (password "pw" for encrypted data)
// and runs what a caller runs next: the data, the signer queries, an opaque
// verification and an envelope opening with a key that fits no recipient.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/pkcs7/Pkcs7.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    SystemCerts *certs = SystemCerts::create();
    certs->addRef();
    for (int typeHint : {0, 3}) {
        DataBuffer der;
        der.append(data, uint32_t(size));
        Pkcs7 p7;
        bool revert = false;
        if (!p7.loadPkcs7Der(der, true, "pw", typeHint, revert, certs, log))
            continue;
        DataBuffer out;
        p7.getData(out, log);
        StringBuffer time;
        for (int i = 0; i < 3; ++i) {
            p7.getSigningTime(i, time);
            p7.getSignerSignature(i, out);
            p7.getSignerCert(i);
        }
        p7.verifyOpaqueSignature(out, *certs, log);
        DataBuffer key;
        key.appendStr("not a key");
        p7.unEnvelope2("01", "CN", key, out, log);
    }
    certs->release();
    return 0;
}
