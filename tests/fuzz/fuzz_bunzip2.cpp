// Decompresses hostile bzip2 data through the buffer form (streams in a
// row) and the one-call memory form, with the output bounded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compress/ZandrelBzip2.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DataBuffer in, out;
    in.append(data, static_cast<uint32_t>(size));
    LogNull log;
    ZandrelBzip2 bz;
    bz.setMaxDecompressedSize(4u << 20);
    bz.decompressDb(in, out, log, nullptr);
    std::vector<uint8_t> dest(1u << 16);
    uint32_t n = static_cast<uint32_t>(dest.size());
    bz.decompressMemory(dest.data(), &n, data, static_cast<uint32_t>(size));
    if (n > dest.size())
        __builtin_trap();
    return 0;
}
