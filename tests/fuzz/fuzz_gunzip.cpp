// Un-gzips hostile input: member headers, deflate data, trailers and the
// members that follow, with the output bounded.
#include <cstddef>
#include <cstdint>

#include "compress/Gzip.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DataBuffer in, out;
    in.append(data, static_cast<uint32_t>(size));
    LogNull log;
    Gzip::unGzipData(in, out, log, nullptr, 4u << 20);
    return 0;
}
