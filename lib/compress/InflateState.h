// The incremental deflate decoder (RFC 1951, the zlib wrapper of RFC 1950,
// and Deflate64). Input arrives in pieces of any size; the decoder stops
// where a piece ends, inside anything, and resumes there on the next call.
// Decoded bytes go to a sliding window that is also the output buffer.
#pragma once

#include <cstdint>

#include "compress/HuffDecodeTable.h"
#include "core/buffers/DataBuffer.h"

class DataSource;
class LogBase;
class ProgressMonitor;
class ZipCRC;
class _zdIoParams;
class _zdOutput;

class InflateState {
public:
    InflateState();
    virtual ~InflateState();
    InflateState(const InflateState &) = delete;
    InflateState &operator=(const InflateState &) = delete;

    // Decodes as far as the input allows. leftover is set to 0, and once the
    // stream has ended to the input bytes it did not need.
    bool inflateBlock(const uint8_t *data, int32_t length, int32_t *leftover, _zdOutput *out,
                      ProgressMonitor *monitor, LogBase &log);
    // Pulls the source in chunks until the stream ends; the bytes it read
    // past the end stay in leftover(), so a one-way source works too. False
    // when the source ends first.
    bool inflateSource(DataSource *source, uint32_t chunkSize, _zdOutput *out, _zdIoParams *io, uint32_t timeoutMs,
                       LogBase &log);
    // The same over bytes in memory, read in place in pieces of chunkSize.
    bool inflateMemory(const uint8_t *data, uint32_t size, uint32_t chunkSize, _zdOutput *out, _zdIoParams *io,
                       LogBase &log);

    static void freeFixedTables();

    // Set up before the first call: raw deflate starts at the block header.
    void setRawDeflate() { m_state = kBlockHeader; }
    void setDeflate64() { m_windowSize = 65536; }
    // 0 = no limit; more output than this is a decode error.
    void setMaxOutput(uint64_t maxBytes)
    {
        m_outputLimited = maxBytes != 0;
        m_maxOutput = maxBytes;
    }
    // A limit that may be 0: what is left of a limit shared with earlier streams.
    void setOutputBudget(uint64_t remaining)
    {
        m_outputLimited = true;
        m_maxOutput = remaining;
    }
    // Fed every decoded byte as it reaches the output.
    void setOutputCrc(ZipCRC *crc) { m_outputCrc = crc; }
    // Continued over every decoded byte as it reaches the output.
    void setOutputAdler(uint32_t *adler) { m_outputAdler = adler; }
    // Decoded bytes go straight into db after what it holds (its spare room
    // is used as it is, then grown); the calls' out is not used. Set up
    // before the first call.
    void setOutputBuffer(DataBuffer *db);

    bool isDone() const { return m_done; }
    bool isZlib() const { return m_zlib; }
    uint32_t receivedAdler() const { return m_receivedAdler; }
    uint64_t totalOut() const { return m_totalOut; }
    // What inflateSource or inflateMemory read past the end of the stream.
    const DataBuffer &leftover() const { return m_leftover; }

    // Decoding states; 0 expects a zlib header, 1 a block header.
    enum : int32_t {
        kZlibHeader = 0,
        kBlockHeader = 1,
        kDynamicHeader = 2,
        kCodeLengthLengths = 3,
        kCodeLengths = 4,
        kRepeat = 5,
        kLiteralLength = 6,
        kLengthExtra = 7,
        kDistanceSymbol = 8,
        kDistanceExtra = 9,
        kStoredLength = 10,
        kStoredCheck = 11,
        kStoredBytes = 12,
        kZlibTrailer = 13,
    };

private:
    struct Call;
    static uint32_t pieceSize(uint32_t chunkSize);
    bool feedPiece(const uint8_t *data, uint32_t n, _zdOutput *out, _zdIoParams &params, LogBase &log);
    template <class Next> bool feedPieces(_zdOutput *out, _zdIoParams *io, LogBase &log, Next next);
    int32_t decodeFast(Call &call);
    int32_t decodeFastBmi2(Call &call);
    template <bool kInRing> int32_t decodeFastBody(Call &call);
    int32_t decodeStep(Call &call);
    int32_t decodeLiteralLength(Call &call);
    int32_t decodeCodeLengths(Call &call);
    int32_t storeByte(Call &call, uint8_t b, int32_t writeError);
    int32_t wrapFullWindow(Call &call, int32_t writeError);
    int32_t makeRoom(Call &call, int32_t writeError)
    {
        return m_writePos < m_roomEnd ? 0 : growOutputBuffer(call, writeError);
    }
    int32_t growOutputBuffer(Call &call, int32_t writeError);
    void placeWindow();
    int32_t fastLoopLimit() const;
    uint8_t historyByte(uint32_t dist) const;
    int32_t copyMatch(Call &call, uint32_t dist, uint32_t len);
    int32_t copyStored(Call &call);
    int32_t flushWindow(Call &call);
    bool commitToBuffer(Call &call);
    int32_t buildDynamicTables();
    void releaseBlockTables() { m_lit = m_dist = nullptr; }
    void logDecodeError(int32_t number, LogBase &log);
    inline void consumeBits(int32_t n)
    {
        m_bitBuffer >>= n;
        m_bitCount -= n;
    }

    // The current block's tables: the shared fixed ones or the two below.
    const HuffDecodeTable *m_lit = nullptr;
    const HuffDecodeTable *m_dist = nullptr;
    HuffDecodeTable m_litTable;
    HuffDecodeTable m_distTable;
    HuffDecodeTable m_codeLenTable;
    bool m_zlib = false;
    uint32_t m_receivedAdler = 0;
    bool m_finalBlock = false;
    bool m_done = false;
    int32_t m_windowSize = 32768;
    int32_t m_state = kZlibHeader;
    // The base and extra bits of the length or distance being read.
    uint32_t m_codeBase = 0;
    uint32_t m_codeExtraBits = 0;
    int32_t m_litCount = 0;
    int32_t m_distCount = 0;
    int32_t m_codeLenCount = 0;
    int32_t m_lengthIndex = 0;
    int32_t m_repeatExtraBits = 0;
    int32_t m_repeatBase = 0;
    int32_t m_matchLength = 0;
    int32_t m_repeatValue = 0;
    int32_t m_storedRemaining = 0;
    uint8_t m_codeLenLengths[19] = {};
    uint8_t m_codeLengths[320] = {};
    uint32_t m_bitBuffer = 0;
    int32_t m_bitCount = 0;
    // The ring, owned; null when the output is a caller's buffer.
    uint8_t *m_ring = nullptr;
    // The current window: the ring, or the caller's buffer from m_windowOffset.
    // It is flushed when m_windowSize bytes are written; m_roomEnd is how far
    // it may be written, in the caller's buffer short of its end or past it.
    uint8_t *m_window = nullptr;
    int32_t m_roomEnd = 0;
    int32_t m_writePos = 0;
    int32_t m_flushedPos = 0;
    // Decoded bytes before the window's start that matches may reach (at
    // most the window size).
    int32_t m_history = 0;
    DataBuffer *m_outBuffer = nullptr;
    uint32_t m_windowOffset = 0;

    uint64_t m_totalOut = 0;
    bool m_outputLimited = false;
    uint64_t m_maxOutput = 0;
    ZipCRC *m_outputCrc = nullptr;
    uint32_t *m_outputAdler = nullptr;
    DataBuffer m_leftover;
};
