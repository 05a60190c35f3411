// Reads hostile mount tables (/proc/self/mountinfo) and drive settings
// (LINKSCOUT_DRIVES) into the drive-letter map.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win32/DriveMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    win32::parseMountInfo(text);
    win32::parseDriveSetting(text);
    return 0;
}
