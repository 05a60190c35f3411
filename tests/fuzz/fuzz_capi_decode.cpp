// Hostile CRLs, certificates and extension values through the CryptoAPI
// stand-in's readers: the CRL reader, certificate contexts and
// CryptDecodeObject for each structure it decodes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pki/capi/CapiCrl.h"
#include "pki/capi/Crypt32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    capi::CapiCrl crl;
    if (crl.parse(std::string(reinterpret_cast<const char *>(data), size)) && !crl.entries.empty())
        crl.find({uint32_t(crl.entries[0].serial.size()),
                  reinterpret_cast<unsigned char *>(crl.entries[0].serial.data())});
    if (capi::PCCERT_CONTEXT c = capi::CertCreateCertificateContext(1, data, uint32_t(size)))
        capi::CertFreeCertificateContext(c);
    for (const char *type : {"2.5.29.17", "2.5.29.14", "2.5.29.35", "2.5.29.37"}) {
        uint32_t n = 0;
        if (!capi::CryptDecodeObject(0x10001, type, data, uint32_t(size), 0, nullptr, &n))
            continue;
        std::vector<uint64_t> block(n / 8 + 1);
        capi::CryptDecodeObject(0x10001, type, data, uint32_t(size), 0, block.data(), &n);
    }
    return 0;
}
