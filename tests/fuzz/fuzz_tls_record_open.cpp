// Opens hostile bytes as a stream of TLS records under fixed keys: the first
// byte picks the suite and the version, the rest is cut into records by
// their headers. Every failure must be clean, name an alert, and leave the
// sequence number where it was; no content may exceed one fragment.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsKeyDerivation.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Suites 0..32, and one more choice for the null protection of a fresh connection.
    const uint32_t pick = data[0] % (TlsCipherSuites::count() + 1);
    const int32_t minor = (data[0] >> 6) & 3;
    ++data;
    --size;
    LogNull log;
    TlsSecurityParams reader;
    if (pick < TlsCipherSuites::count()) {
        unsigned char block[kTlsKeyBlockLen];
        for (uint32_t i = 0; i < kTlsKeyBlockLen; ++i)
            block[i] = static_cast<unsigned char>(13 * i + 1);
        const TlsCipherSuite &s = TlsCipherSuites::table()[pick];
        if (!reader.installKeys(s, TlsKeyDerivation::directionKeys(s, block, true), false, log))
            __builtin_trap();
    }
    while (size >= kTlsRecordHeaderLen) {
        TlsRecordHeader h{};
        int32_t alert = kTlsAlertNone;
        if (!TlsRecordProtection::parseHeader(data, h, alert, log))
            break;
        h.minor = minor;
        data += kTlsRecordHeaderLen;
        size -= kTlsRecordHeaderLen;
        if (h.length > size)
            break;
        DataBuffer fragment;
        fragment.append(data, h.length);
        const uint64_t seq = reader.seqNum();
        const bool ok = TlsRecordProtection::openFragment(reader, h, fragment, alert, log);
        if (ok ? (fragment.getSize() > kTlsMaxFragment || reader.seqNum() != seq + 1)
               : (alert == kTlsAlertNone || reader.seqNum() != seq))
            __builtin_trap();
        data += h.length;
        size -= h.length;
    }
    return 0;
}
