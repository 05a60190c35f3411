// Hostile OCSP answers through the revocation check's reader. The input is a
// certificate (two length bytes, then its DER), which stands as its own
// issuer and responder, followed by the answer; the nonce is the one the
// seed's request carried.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pki/capi/Crypt32.h"
#include "pki/capi/OcspCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    const size_t certLen = (size_t(data[0]) << 8) | data[1];
    if (certLen > size - 2)
        return 0;
    capi::PCCERT_CONTEXT cert = capi::CertCreateCertificateContext(1, data + 2, uint32_t(certLen));
    if (!cert)
        return 0;
    const std::string answer(reinterpret_cast<const char *>(data + 2 + certLen), size - 2 - certLen);
    uint32_t reason = 0;
    capi::ocspAnswerStatus(answer, cert, cert, std::string(16, '\x5a'), reason);
    capi::CertFreeCertificateContext(cert);
    return 0;
}
