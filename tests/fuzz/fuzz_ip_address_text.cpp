// Both address-text parsers over hostile text: no overrun, and every accepted
// text formats back to an address the parser reads the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/socket/IpAddressText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    unsigned char v4[4], v6[16], again[16];
    if (parseIpv4Text(text.c_str(), v4)) {
        StringBuffer out;
        formatIpv4Address(v4, out);
        if (!parseIpv4Text(out.getString(), again) || std::memcmp(v4, again, 4) != 0)
            __builtin_trap();
    }
    if (parseIpv6Text(text.c_str(), v6)) {
        StringBuffer out;
        formatIpv6Address(v6, out);
        if (!parseIpv6Text(out.getString(), again) || std::memcmp(v6, again, 16) != 0)
            __builtin_trap();
    }
    return 0;
}
