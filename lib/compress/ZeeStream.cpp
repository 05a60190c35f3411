/*
 * Moves data between the caller's windows and the compressor. The compressor, given this stream at
 * set-up, takes input through readInput, which also keeps the checksum, while flushPending copies
 * out what it has queued. deflate runs one step per call and is repeated with fresh windows until
 * finished is set; compressFullFlush instead ends its output on a byte boundary. Once finishing
 * has begun, no new input is accepted.
 */
#include "compress/ZeeStream.h"

#include <cstring>
#include <new>

#include "compress/ZeeDeflateState.h"
#include "core/log/LogBase.h"
#include "os/checksum/Adler32.h"

ZeeStream::ZeeStream() = default;

ZeeStream::~ZeeStream() { delete m_state; }

bool ZeeStream::deflateInit(int32_t level, bool keepAdler32)
{
    m_keepAdler = keepAdler32;
    delete m_state;
    m_state = new (std::nothrow) ZeeDeflateState;
    if (m_state && m_state->deflateInit(level, this))
        return true;
    delete m_state;
    m_state = nullptr;
    return false;
}

void ZeeStream::setLevel(int32_t level)
{
    if (m_state)
        m_state->setLevel(level);
}

uint32_t ZeeStream::adler32(uint32_t adler, const uint8_t *data, uint32_t length)
{
    // Null data gives 1, the starting value of an Adler-32.
    return data ? Adler32::update(adler, data, length) : 1;
}

uint32_t ZeeStream::readInput(uint8_t *destination, uint32_t size)
{
    uint32_t n = m_availIn < size ? m_availIn : size;
    if (n == 0)
        return 0;
    if (m_keepAdler)
        m_adler = adler32(m_adler, m_nextIn, n);
    std::memcpy(destination, m_nextIn, n);
    m_nextIn += n;
    m_availIn -= n;
    m_totalIn += n;
    return n;
}

void ZeeStream::flushPending()
{
    uint32_t n = m_state->pendingCount();
    if (n > m_availOut)
        n = m_availOut;
    if (n == 0)
        return;
    std::memcpy(m_nextOut, m_state->pendingOut(), n);
    m_nextOut += n;
    m_totalOut += n;
    m_availOut -= n;
    m_state->consumePending(n);
}

bool ZeeStream::deflate(bool finish, bool *finished)
{
    *finished = false;
    int32_t flush = finish ? ZeeDeflateState::kFinish : ZeeDeflateState::kNoFlush;
    if (!m_state || (m_status == kFinishing && !finish))
        return false;
    if (!m_nextOut || m_availOut == 0 || (!m_nextIn && m_availIn != 0))
        return false;
    int32_t oldFlush = m_state->lastFlush();
    m_state->setLastFlush(flush);

    if (m_state->pendingCount() != 0) {
        flushPending();
        if (m_availOut == 0) {
            // The output filled up before any step ran. With -1 recorded, the next call is not
            // refused below for having neither input nor pending output.
            m_state->setLastFlush(-1);
            return true;
        }
    } else if (m_availIn == 0 && oldFlush >= flush && !finish) {
        return false;
    }
    if (m_status == kFinishing && m_availIn != 0)
        return false;

    if (m_availIn != 0 || m_state->lookahead() != 0 || (finish && m_status != kFinishing)) {
        int32_t bstate = m_state->deflateStep(flush);
        if (bstate == ZeeDeflateState::kFinishStarted || bstate == ZeeDeflateState::kFinishDone)
            m_status = kFinishing;
        // More calls are needed here, so finished stays false even if finish was asked for.
        if (bstate == ZeeDeflateState::kNeedMore || bstate == ZeeDeflateState::kFinishStarted) {
            if (m_availOut == 0)
                m_state->setLastFlush(-1);
            return true;
        }
    }
    if (finish)
        *finished = m_state->pendingCount() == 0;
    return true;
}

bool ZeeStream::compressFullFlush(bool stored, LogBase &log)
{
    if (!m_state || !m_nextOut || m_availOut == 0 || (!m_nextIn && m_availIn != 0))
        return false;
    if (m_availIn == 0)
        return true;
    // This path starts only with an empty queue; the caller must have taken all earlier output.
    if (m_state->pendingCount() != 0) {
        log.logError("Unexpected pending output in Zlib compression stream.");
        return false;
    }
    if (m_status == kFinishing) {
        log.logError("Zlib compression stream error (2).");
        return false;
    }
    int32_t bstate;
    // Inputs under 64 bytes are stored without trying to compress them.
    if (stored || m_availIn < 64) {
        m_state->setLevel(0);
        bstate = m_state->deflateStored(ZeeDeflateState::kFullFlush);
    } else {
        m_state->setLevel(3);
        bstate = m_state->deflateFast(ZeeDeflateState::kFullFlush);
    }
    if (bstate == ZeeDeflateState::kBlockDone) {
        // The empty stored block pads the last bits to a whole byte, and flushPending then hands
        // over as much as the output window holds.
        m_state->storedBlock(nullptr, 0, false);
        m_state->clearHash();
        flushPending();
    }
    if (m_availOut == 0)
        m_state->setLastFlush(-1);
    return true;
}
