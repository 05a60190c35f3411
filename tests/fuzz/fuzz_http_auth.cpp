// The parsers of what an authenticating peer sends: NTLM TYPE1, TYPE2 (with
// its AV pairs) and TYPE3, the NTLMv2 response split, and the Digest challenge.
// The first byte picks the parser; the rest is the peer's message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "http/auth/ClsNtlm.h"
#include "http/auth/DigestAuth.h"

namespace {

void fuzzNtlm(uint8_t which, const uint8_t *data, uint32_t size)
{
    ClsNtlm *ntlm = ClsNtlm::createClsNtlm();
    if (!ntlm)
        return;
    LogNull log;
    DataBuffer raw;
    raw.append(data, size);
    StringBuffer b64;
    raw.encodeDb("base64", b64);
    XString text(b64.getString());
    XString out;
    switch (which) {
    case 0:
        ntlm->type1ToXml(text, out, log);
        ntlm->genType2(text, out, log);
        break;
    case 1:
        ntlm->type2ToXml(text, out, log);
        ntlm->genType3(text, out, log);
        break;
    case 2:
        ntlm->type3ToXml(text, out, log);
        ntlm->loadType3(text, log);
        break;
    default: {
        DataBuffer proof, stamp, client, info;
        ntlm->splitNtlmV2Response(raw, proof, stamp, client, info, log);
        break;
    }
    }
    ntlm->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const uint8_t which = data[0] % 5;
    if (which == 4) {
        const std::string challenge(reinterpret_cast<const char *>(data + 1), size - 1);
        StringBuffer header;
        LogNull log;
        calcDigestAuthHeader("user", "password", "GET", "/", challenge.c_str(), header, log);
        return 0;
    }
    fuzzNtlm(which, data + 1, uint32_t(size - 1));
    return 0;
}
