// Reads hostile bytes as a stream of SSH binary packets with no cipher: the
// first byte switches zlib decompression on, the rest is cut into first
// blocks and remainders as the transport reads them. Every failure must be
// clean and no payload may exceed the per-packet bound.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "net/ssh/SshPacketOpener.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    SshPacketOpener in;
    if (data[0] & 1)
        in.setCompression(kSshCompressZlib);
    ++data;
    --size;
    LogNull log;
    DataBuffer payload;
    while (size >= in.firstBlockSize()) {
        uint32_t remaining = 0;
        const uint32_t first = in.firstBlockSize();
        if (!in.openFirstBlock(data, first, remaining, log))
            break;
        data += first;
        size -= first;
        if (remaining > size || remaining > SshPacketDirection::kMaxPacketLength + 4)
            break;
        if (!in.finish(data, remaining, payload, log))
            break;
        if (payload.getSize() > SshPacketDirection::kMaxInflatedPayload)
            __builtin_trap();
        data += remaining;
        size -= remaining;
    }
    return 0;
}
