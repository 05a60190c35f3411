// Hostile bytes as a PVK file (encrypted or not) and as a PKCS#7 message for
// the CryptoAPI decoder's outline and recipient parameters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/MsCryptoKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    DataBuffer pvk, der;
    pvk.append(data, uint32_t(size));
    XString password("secret");
    bool notExportable = false;
    MsCryptoKey::importPvk(pvk, password, der, notExportable, log);

    capi::HCRYPTMSG msg = capi::CryptMsgOpenToDecode(0x10001, 0, 0, 0, nullptr, nullptr);
    if (msg && capi::CryptMsgUpdate(msg, data, DWORD(size), TRUE)) {
        for (DWORD param : {capi::CMSG_INNER_CONTENT_TYPE_PARAM, capi::CMSG_RECIPIENT_INFO_PARAM}) {
            DWORD len = 0;
            if (capi::CryptMsgGetParam(msg, param, 0, nullptr, &len)) {
                std::vector<uint8_t> buf(len + 1);
                capi::CryptMsgGetParam(msg, param, 0, buf.data(), &len);
            }
        }
    }
    capi::CryptMsgClose(msg);
    return 0;
}
