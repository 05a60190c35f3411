// The deflate stream driver: the caller's input and output windows with
// their totals, one compressor, and the Adler-32 of the input when asked.
#pragma once

#include <cstdint>

class ZeeDeflateState;
class LogBase;

class ZeeStream {
public:
    static constexpr int32_t kBusy = 113;
    static constexpr int32_t kFinishing = 666;

    ZeeStream();
    virtual ~ZeeStream();
    ZeeStream(const ZeeStream &) = delete;
    ZeeStream &operator=(const ZeeStream &) = delete;

    // False (and no compressor) when the compressor cannot be set up.
    bool deflateInit(int32_t level, bool keepAdler32);
    // One compression step into the output window; finish ends the stream,
    // and finished tells when its last byte has been written.
    bool deflate(bool finish, bool *finished);
    // Compresses all available input and ends on a byte boundary with an
    // empty stored block, so the peer can decode everything so far.
    bool compressFullFlush(bool stored, LogBase &log);

    void flushPending();
    uint32_t readInput(uint8_t *destination, uint32_t size);
    static uint32_t adler32(uint32_t adler, const uint8_t *data, uint32_t length);

    uint32_t getAvailIn() const { return m_availIn; }
    void setLevel(int32_t level);

    int32_t m_status = kBusy;
    ZeeDeflateState *m_state = nullptr;
    bool m_keepAdler = false;
    uint32_t m_adler = 1;
    const uint8_t *m_nextIn = nullptr;
    uint32_t m_availIn = 0;
    uint32_t m_totalIn = 0;
    uint8_t *m_nextOut = nullptr;
    uint32_t m_availOut = 0;
    uint32_t m_totalOut = 0;
};
