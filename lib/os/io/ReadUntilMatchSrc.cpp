#include "os/io/ReadUntilMatchSrc.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "os/io/IoParams.h"
#include "os/io/ProgressBridge.h"

#include <algorithm>
#include <cstring>

namespace {

const unsigned char *findBytes(const unsigned char *data, uint32_t n, const unsigned char *pat, uint32_t m)
{
    if (!pat || m == 0 || m > n)
        return nullptr;
    const unsigned char *end = data + n;
    const unsigned char *hit = std::search(data, end, pat, pat + m);
    return hit == end ? nullptr : hit;
}

// Moves everything the out buffer holds back to the front of the pending view.
void giveBack(DataBufferView &view, DataBuffer &out)
{
    DataBuffer rest;
    rest.append(view.getViewData(), view.getViewSize());
    view.clear();
    view.append(out.getData(), out.getSize());
    view.appendDb(rest);
    out.clearData();
}

} // namespace

DataBufferView *ReadUntilMatchSrc::pendingView(ReadUntilMatchSrc &src, const char *missingText, LogBase &log)
{
    DataBufferView *view = src.getPendingBuffer();
    if (!view)
        log.logError(missingText);
    return view;
}

uint32_t ReadUntilMatchSrc::mapWait(uint32_t waitMs)
{
    if (waitMs == 0)
        return 21600000;
    return waitMs == kDefaultWaitMarker ? 0 : waitMs;
}

bool ReadUntilMatchSrc::readBytes(ReadUntilMatchSrc &src, DataBuffer &out, uint32_t chunk, uint32_t waitMs,
                                  _zdIoParams &params, LogBase &log)
{
    DataBufferView *view = pendingView(src, "No buffer for reading bytes.", log);
    if (!view)
        return false;
    if (const uint32_t k = view->getViewSize()) {
        if (!out.append(view->getViewData(), k))
            return false;
        view->clear();
        return true;
    }
    // A source may answer false with its last bytes (it reached its end); bytes that came are a success.
    const uint32_t before = out.getSize();
    return src.receiveMoreBytes(out, chunk, mapWait(waitMs), params, log) || out.getSize() > before;
}

bool ReadUntilMatchSrc::readNBytes(ReadUntilMatchSrc &src, uint32_t n, DataBuffer &out, uint32_t chunk,
                                   uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    DataBufferView *view = pendingView(src, "No buffer for reading N bytes.", log);
    if (!view)
        return false;
    if (const uint32_t k = view->getViewSize()) {
        if (n < k) {
            out.append(view->getViewData(), n);
            view->addToViewIdx(n);
            progressConsumeNoAbort(params.m_progressMonitor, n, log);
            return true;
        }
        out.append(view->getViewData(), k);
        view->clear();
        n -= k;
        if (n == 0) {
            progressConsumeNoAbort(params.m_progressMonitor, k, log);
            return true;
        }
    }
    const uint32_t wait = mapWait(waitMs);
    while (n > 0) {
        const uint32_t before = out.getSize();
        const bool received = src.receiveMoreBytes(out, chunk, wait, params, log);
        const uint32_t got = out.getSize() - before;
        if (got >= n) {
            // The bytes beyond the count wait in the pending view for the next read.
            const uint32_t surplus = got - n;
            view->append(out.getData() + out.getSize() - surplus, surplus);
            out.shorten(surplus);
            n = 0;
            break;
        }
        n -= got;
        if (!received)
            break;
        if (got == 0) {
            log.logError("NumRead = 0");
            break;
        }
    }
    return n == 0;
}

bool ReadUntilMatchSrc::readToEnd(ReadUntilMatchSrc &src, DataBuffer &out, uint32_t chunk, uint32_t waitMs,
                                  _zdIoParams &params, LogBase &log)
{
    DataBufferView *view = pendingView(src, "No buffer for reading N bytes.", log);
    if (!view)
        return false;
    if (!out.append(view->getViewData(), view->getViewSize()))
        return false;
    view->clear();
    const uint32_t wait = mapWait(waitMs);
    for (;;) {
        const uint32_t before = out.getSize();
        if (!src.receiveMoreBytes(out, chunk, wait, params, log) || out.getSize() == before)
            return true;
    }
}

bool ReadUntilMatchSrc::readUntilMatch(ReadUntilMatchSrc &src, const unsigned char *a, uint32_t aLen,
                                       const unsigned char *b, uint32_t bLen, DataBuffer &out, uint64_t maxBytes,
                                       uint32_t chunk, uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    DataBufferView *view = pendingView(src, "No buffer for reading until match.", log);
    if (!view)
        return false;
    out.clearData();
    params.m_readLimitReached = false;
    // Buffer sizes are 32-bit: below this cap they cannot wrap.
    const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(maxBytes, kMaxUntilMatch));
    const uint32_t m = std::max(aLen, b ? bLen : 0u);
    // The first match (A before B) that ends within the limit.
    auto find = [&](const unsigned char *data, uint32_t n) -> std::pair<const unsigned char *, uint32_t> {
        if (const unsigned char *hit = findBytes(data, n, a, aLen))
            return {hit, aLen};
        if (b)
            if (const unsigned char *hit = findBytes(data, n, b, bLen))
                return {hit, bLen};
        return {nullptr, 0};
    };
    auto limitReached = [&] {
        log.logError("Reached the read limit before the match.");
        log.logDataInt64("maxBytes", static_cast<int64_t>(limit));
        params.m_readLimitReached = true;
        return false;
    };
    if (const uint32_t k = view->getViewSize()) {
        auto [hit, len] = find(view->getViewData(), std::min(k, limit));
        if (hit) {
            const uint32_t upTo = uint32_t(hit - view->getViewData()) + len;
            const bool ok = out.append(view->getViewData(), upTo);
            view->addToViewIdx(upTo);
            return ok;
        }
        if (k >= limit)
            return limitReached();
        out.append(view->getViewData(), k);
        view->clear();
    }
    const uint32_t wait = mapWait(waitMs);
    for (;;) {
        if (!src.isSourceConnected(log)) {
            giveBack(*view, out);
            if (log.m_verboseLogging)
                log.logInfo("No longer connected.");
            params.setConnectionClosed();
            return false;
        }
        const uint32_t start = out.getSize() > m ? out.getSize() - m : 0;
        const uint32_t left = limit - out.getSize();
        const uint32_t room = chunk && chunk < left ? chunk : left;
        const bool received = src.receiveMoreBytes(out, room, wait, params, log);
        if (params.isFailed()) {
            if (log.m_verboseLogging) {
                log.logDataLong("nReceived", int32_t(out.getSize()));
                if (out.getSize())
                    log.logDataHexBytes("receivedData", out.getData(), std::min<uint32_t>(out.getSize(), 2000));
            }
            giveBack(*view, out);
            return false;
        }
        // A source may bring more than the room asked for; the match must still end within the limit.
        const uint32_t window = std::min(out.getSize(), limit);
        auto [hit, len] = find(out.getData() + start, window - start);
        if (hit) {
            const uint32_t end = uint32_t(hit - out.getData()) + len;
            view->append(out.getData() + end, out.getSize() - end);
            out.shorten(out.getSize() - end);
            return true;
        }
        if (out.getSize() >= limit) {
            giveBack(*view, out);
            return limitReached();
        }
        if (!received) {
            log.logError("Failed to receive more bytes.");
            giveBack(*view, out);
            return false;
        }
    }
}

bool ReadUntilMatchSrc::readUntilMatchSb(ReadUntilMatchSrc &src, const zandrel::StringBuffer &match,
                                         zandrel::StringBuffer &out, uint64_t maxBytes, uint32_t chunk,
                                         uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    out.weakClear();
    DataBuffer local;
    const bool ok = readUntilMatch(src, reinterpret_cast<const unsigned char *>(match.getString()), match.getSize(),
                                   nullptr, 0, local, maxBytes, chunk, waitMs, params, log);
    if (local.getSize())
        out.appendN(local.getData(), local.getSize());
    return ok;
}
