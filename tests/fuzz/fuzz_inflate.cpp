// Inflates hostile deflate data: the first byte picks raw, zlib or
// Deflate64 and how the rest is cut into pieces for the incremental decoder.
// The output is bounded so that a bomb in the input ends in an error.
#include <cstddef>
#include <cstdint>

#include "compress/InflateState.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/OutputDataBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    InflateState state;
    if ((mode & 3) != 1)
        state.setRawDeflate();
    if ((mode & 3) == 2)
        state.setDeflate64();
    state.setMaxOutput(4u << 20);
    DataBuffer out;
    OutputDataBuffer sink(&out);
    LogNull log;
    const size_t piece = (mode >> 2) == 0 ? (size ? size : 1) : (mode >> 2);
    for (size_t pos = 0; pos < size; pos += piece) {
        size_t n = size - pos < piece ? size - pos : piece;
        int32_t leftover = 0;
        if (!state.inflateBlock(data + pos, static_cast<int32_t>(n), &leftover, &sink, nullptr, log))
            break;
        // What is given back may include the bit buffer's whole bytes (at
        // most 3), which can come from an earlier piece.
        if (leftover < 0 || static_cast<size_t>(leftover) > n + 3)
            __builtin_trap();
    }
    return 0;
}
