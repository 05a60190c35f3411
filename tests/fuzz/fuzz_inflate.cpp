// Inflates hostile deflate data: the first byte picks raw, zlib or
// Deflate64 and how the rest is cut into pieces for the incremental decoder.
// The output is bounded so that a bomb in the input ends in an error. The
// same pieces also go straight into a buffer that holds a byte before the
// output, and must give the same results and bytes as through the sink.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compress/InflateState.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/OutputDataBuffer.h"

namespace {

void setUp(InflateState &state, uint8_t mode)
{
    if ((mode & 3) != 1)
        state.setRawDeflate();
    if ((mode & 3) == 2)
        state.setDeflate64();
    state.setMaxOutput(4u << 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    InflateState state, direct;
    setUp(state, mode);
    setUp(direct, mode);
    DataBuffer out, buffer;
    OutputDataBuffer sink(&out);
    buffer.appendChar('x');
    direct.setOutputBuffer(&buffer);
    LogNull log;
    const size_t piece = (mode >> 2) == 0 ? (size ? size : 1) : (mode >> 2);
    for (size_t pos = 0; pos < size; pos += piece) {
        size_t n = size - pos < piece ? size - pos : piece;
        int32_t leftover = 0, directLeftover = 0;
        const bool wasDone = state.isDone();
        const bool ok = state.inflateBlock(data + pos, static_cast<int32_t>(n), &leftover, &sink, nullptr, log);
        const bool directOk =
            direct.inflateBlock(data + pos, static_cast<int32_t>(n), &directLeftover, nullptr, nullptr, log);
        // Pieces after the end also count the bit buffer's stale bytes, which
        // depend on how the end was reached; the piece with the end may not.
        if (ok != directOk || state.isDone() != direct.isDone() || (!wasDone && leftover != directLeftover))
            __builtin_trap();
        if (!ok)
            break;
        // What is given back may include the bit buffer's whole bytes (at
        // most 3), which can come from an earlier piece.
        if (leftover < 0 || static_cast<size_t>(leftover) > n + 3)
            __builtin_trap();
    }
    if (buffer.getSize() != out.getSize() + 1 || buffer.getData()[0] != 'x' ||
        (out.getSize() != 0 && std::memcmp(buffer.getData() + 1, out.getData(), out.getSize()) != 0))
        __builtin_trap();
    return 0;
}
