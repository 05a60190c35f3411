#pragma once
// The mix-in of sources that read exactly N bytes, everything to the end, or up
// to a delimiter, keeping what arrived beyond that in a pending view for the
// next read.
#include <cstdint>

#include "core/buffers/DataBufferView.h"

namespace zandrel { class StringBuffer; }
class ClsStream;
class DataBuffer;
class LogBase;
class _zdIoParams;

class ReadUntilMatchSrc {
public:
    static constexpr uint32_t kDefaultWaitMarker = 0xABCD0123u;
    // The most a read up to a match can hold: what a buffer's 32-bit size
    // takes with room to spare for one more receive.
    static constexpr uint32_t kMaxUntilMatch = 0xFFF00000u;

    virtual ~ReadUntilMatchSrc() = default;
    virtual DataBufferView *getPendingBuffer() { return nullptr; }
    virtual bool receiveMoreBytes(DataBuffer &, uint32_t, uint32_t, _zdIoParams &, LogBase &) { return false; }
    virtual bool isSourceConnected(LogBase &) { return false; }

    // 0 waits six hours; the marker asks the source for its own default (0).
    static uint32_t mapWait(uint32_t waitMs);

    static bool readBytes(ReadUntilMatchSrc &src, DataBuffer &out, uint32_t chunk, uint32_t waitMs,
                          _zdIoParams &params, LogBase &log);
    // Exactly n bytes; bytes beyond them go to the pending view, also when the
    // receive that brought them reported the end of the source.
    static bool readNBytes(ReadUntilMatchSrc &src, uint32_t n, DataBuffer &out, uint32_t chunk, uint32_t waitMs,
                           _zdIoParams &params, LogBase &log);
    static bool readToEnd(ReadUntilMatchSrc &src, DataBuffer &out, uint32_t chunk, uint32_t waitMs,
                          _zdIoParams &params, LogBase &log);
    // The bytes up to and including the first match, at most maxBytes of them
    // (capped at kMaxUntilMatch). No match within the limit fails with the
    // params' m_readLimitReached set; the bytes received stay pending.
    static bool readUntilMatch(ReadUntilMatchSrc &src, const unsigned char *a, uint32_t aLen, const unsigned char *b,
                               uint32_t bLen, DataBuffer &out, uint64_t maxBytes, uint32_t chunk, uint32_t waitMs,
                               _zdIoParams &params, LogBase &log);
    static bool readUntilMatchSb(ReadUntilMatchSrc &src, const zandrel::StringBuffer &match,
                                 zandrel::StringBuffer &out, uint64_t maxBytes, uint32_t chunk, uint32_t waitMs,
                                 _zdIoParams &params, LogBase &log);
    static bool readNToStream(ReadUntilMatchSrc &src, uint64_t n, ClsStream &stream, uint32_t chunk,
                              uint32_t waitMs, _zdIoParams &params, LogBase &log);
    static bool readToEndToStream(ReadUntilMatchSrc &src, ClsStream &stream, uint32_t chunk, uint32_t waitMs,
                                  _zdIoParams &params, LogBase &log);

private:
    // The source's pending view; null, with missingText logged, for a source without one.
    static DataBufferView *pendingView(ReadUntilMatchSrc &src, const char *missingText, LogBase &log);
};
