#include "crypto/hash/StreamDigest.h"

#include <memory>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/DataSource.h"
#include "os/io/ProgressBridge.h"

namespace zandrel::crypto {

bool digestSourceChunks(DataSource &src, ProgressMonitor *pm, LogBase &log, DataBuffer *copy, const char *abortText,
                        const std::function<void(const unsigned char *, uint32_t)> &absorb)
{
    constexpr uint32_t kChunk = 20000;
    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[kChunk + 8]);
    if (!buf)
        return false;
    while (!src.checkEndOfStream()) {
        uint32_t n = 0;
        if (!src.readSourceWithMonitor(buf.get(), kChunk, n, pm, log))
            return false;
        if (n == 0)
            continue;
        if (copy)
            copy->append(buf.get(), n);
        absorb(buf.get(), n);
        if (pm && progressConsume(pm, n, log)) {
            log.logError(abortText);
            return false;
        }
    }
    return true;
}

} // namespace zandrel::crypto
