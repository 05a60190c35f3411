/*
 * Moves the bytes: reads from the source, writes to the sink, and the pump that joins them. Public
 * methods set up a side log and call parameters, then pass through readToBuffer or writeInternal,
 * which choose the end of the stream to use. A file is preferred over an object, and an object
 * over a stream buffer. Failures leave a reason code for the caller and for RunStream, which uses
 * it to tell a retry from a stop. Bytes fetched beyond a request wait in m_pending for the next
 * read.
 */
#include "core/buffers/ClsBinData.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "os/io/ClsStream.h"
#include "os/io/ClsStreamCall.h"
#include "os/io/FileDataSource.h"
#include "os/io/IoParams.h"
#include "os/io/OutputFile.h"
#include "os/io/ProgressBridge.h"
#include "os/io/StreamIo.h"

#include <algorithm>
#include <cstring>

using namespace streamcall;

bool ClsStream::readFromFile(DataBuffer &out, uint32_t n, uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    uint32_t k = n;
    // The end is flagged before the last read, so the final bytes and the end arrive together.
    // With 70000 bytes left and n at 65536, the first call takes 65536 and leaves 4464; the second
    // takes those 4464 and sets the flag.
    if (m_remaining <= int64_t(n)) {
        m_sourceEnded = true;
        k = uint32_t(m_remaining);
    } else {
        m_sourceEnded = false;
    }
    if (k == 0)
        return true;
    // Room is reserved behind the existing contents because the read goes straight into the tail
    // of the buffer; the size is raised afterwards by what really arrived.
    if (!out.ensureBuffer(out.getSize() + k)) {
        m_readFailReason = 5;
        return false;
    }
    uint32_t got = 0;
    bool eos = false;
    // A wait of 0 is raised to 1 before it is passed down.
    const bool ok = m_fileSource->readChunk(out.getData() + out.getSize(), k, got, eos, params, waitMs ? waitMs : 1, log);
    if (eos)
        m_sourceEnded = true;
    // Runs on failure too, so a partial read is still counted and kept in the output.
    m_remaining -= got;
    out.setSize(out.getSize() + got);
    countRead(got);
    if (!ok)
        m_readFailReason = params.abortCheck(log) ? 2 : (eos ? 3 : 4);
    return ok;
}

bool ClsStream::readFromObject(DataBuffer &out, uint32_t n, uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    _zdStreamIo *obj = m_sourceObject;
    // The extra reference keeps the object alive for the whole read, even if the stream's own
    // reference is released meanwhile.
    obj->addRef();
    const uint32_t before = out.getSize();
    const bool ok = obj->readData(out, n, waitMs ? waitMs : 1, params, log);
    // readData appends to the output, so the growth in size is the number of bytes read.
    countRead(out.getSize() - before);
    if (obj->isEndOfStream()) {
        m_sourceEnded = true;
        if (log.m_verboseLogging)
            log.logInfo("Reached end-of-stream.");
    }
    obj->release();
    if (!ok) {
        // Checked in order: end of stream, timeout, abort, and anything else as 4. An end
        // therefore hides a timeout reported by the same call.
        m_readFailReason = m_sourceEnded ? 3 : (params.isTimedOut() ? 1 : (params.abortCheck(log) ? 2 : 4));
        if (log.m_verboseLogging)
            log.logDataLong("readFailReason", m_readFailReason);
    }
    return ok;
}

bool ClsStream::readFromBuffer(DataBuffer &out, uint32_t n, uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    const uint32_t start = PsdkWin32::tickCount();
    // The buffer may be attached by another thread a little later, so the method polls for it for
    // at least 250 ticks even when waitMs is 0. Unsigned subtraction keeps the elapsed time right
    // when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
    const uint32_t patience = std::max<uint32_t>(waitMs, 250);
    BufUse buf(m_sourceHolder.getBuf());
    while (!buf.buf && PsdkWin32::tickCount() - start < patience) {
        PsdkWin32::sleepMs(2);
        buf.buf = m_sourceHolder.getBuf();
    }
    if (!buf.buf) {
        m_readFailReason = 5;
        log.logError("No stream source.");
        return false;
    }
    bool timedOut = false;
    const uint32_t before = out.getSize();
    const bool ok = buf.buf->waitAndTake(waitMs, timedOut, n, out, log);
    // The end can come together with the last bytes, so it is checked whether or not the take
    // succeeded.
    if (buf.buf->isEndOfStream())
        m_sourceEnded = true;
    countRead(out.getSize() - before);
    if (!ok) {
        if (timedOut)
            params.setTimedOut();
        m_readFailReason = m_sourceEnded ? 3 : (timedOut ? 1 : 4);
    }
    return ok;
}

bool ClsStream::readFromSource(DataBuffer &out, uint32_t n, uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    // Reason codes on the read side: 1 timeout, 2 abort, 3 end of stream, 4 other failure, 5 no
    // buffer or no memory. 0 means no failure so far.
    m_readFailReason = 0;
    if (!m_sourceFile.isEmpty() && !m_fileSource && !m_sourceEnded) {
        if (!openSourceFile(log)) {
            m_readFailReason = 4;
            return false;
        }
        // openSourceFile succeeds with the end already set when there is nothing to read, which is
        // reported here as reason 3.
        if (m_sourceEnded) {
            m_readFailReason = 3;
            return false;
        }
    }
    if (m_fileSource)
        return readFromFile(out, n, waitMs, params, log);
    if (m_sourceObject)
        return readFromObject(out, n, waitMs, params, log);
    // A file that has ended has no file source and would fall through to this point; readNextChunk
    // prevents that by returning early once m_sourceEnded is set.
    return readFromBuffer(out, n, waitMs, params, log);
}

bool ClsStream::readNextChunk(DataBuffer &out, bool useGivenWait, uint32_t waitMs, bool &endFlag, _zdIoParams &params,
                              LogBase &log)
{
    endFlag = m_sourceEnded;
    // After the end, further calls succeed without touching the source or adding bytes; endFlag is
    // what tells the caller to stop.
    if (m_sourceEnded)
        return true;
    m_readFailReason = 0;
    const uint32_t wait = useGivenWait ? waitMs : uint32_t(m_readTimeoutMs);
    const bool ok = readFromSource(out, chunkSize(), wait, params, log);
    endFlag = m_sourceEnded;
    // Reaching the end counts as success even when the underlying read returned false, since its
    // last bytes may already be in the output.
    return m_sourceEnded || ok;
}

bool ClsStream::readToBuffer(DataBuffer &out, uint32_t waitMs, _zdIoParams &params, LogBase &log)
{
    // Without a running pump the read goes directly to the source. While RunStream is active the
    // source belongs to the pump, and reads take what it has put into the sink buffer.
    if (!m_running) {
        bool endFlag = false;
        return readNextChunk(out, true, waitMs, endFlag, params, log);
    }
    m_readFailReason = 0;
    {
        CritSecExitor lock(this);
        // After the sink is closed, its remaining bytes are added behind m_pending, which keeps
        // them in order, and everything is handed over in one read below.
        if (m_sinkClosed) {
            BufUse buf(m_sinkHolder.getBuf());
            DataBuffer rest;
            if (buf.buf)
                buf.buf->takeAll(rest, log);
            m_pending.appendDb(rest);
        }
        if (const uint32_t k = m_pending.getViewSize()) {
            const bool ok = out.append(m_pending.getViewData(), k);
            m_pending.clear();
            if (!ok)
                m_readFailReason = 5;
            return ok;
        }
    }
    return receiveMoreBytes(out, 0, waitMs, params, log);
}

bool ClsStream::receiveMoreBytes(DataBuffer &out, uint32_t maxBytes, uint32_t waitMs, _zdIoParams &params,
                                 LogBase &log)
{
    if (!m_running) {
        bool endFlag = false;
        const bool ok = readNextChunk(out, true, waitMs, endFlag, params, log);
        // Returns false on the call that reaches the end, although that call may have added the
        // final bytes to the output. readToBuffer reports the same situation as success.
        return !m_sourceEnded && ok;
    }
    m_readFailReason = 0;
    // A reader may get here before anything has been written, so the buffer is created to give it
    // something to wait on.
    if (!ensureSinkBuffer(log)) {
        m_readFailReason = 5;
        log.logError("No stream sink..");
        return false;
    }
    BufUse buf(m_sinkHolder.getBuf());
    bool timedOut = false;
    const bool ok = buf.buf->waitAndTake(waitMs, timedOut, maxBytes, out, log);
    if (buf.buf->isEndOfStream())
        m_sinkClosed = true;
    if (!ok) {
        if (timedOut)
            params.setTimedOut();
        m_readFailReason = m_sinkClosed ? 3 : (timedOut ? 1 : 4);
    }
    return ok;
}

bool ClsStream::isSourceConnected(LogBase &)
{
    // Only an object can lose its connection; an open file or a stream buffer reports true.
    if (!m_fileSource && m_sourceObject)
        return m_sourceObject->isConnected();
    return true;
}

void ClsStream::drainPending(DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    // Pending bytes were fetched earlier, so they go out before the contents of the buffer.
    out.append(m_pending.getViewData(), m_pending.getViewSize());
    m_pending.clear();
    BufUse buf((m_running || (m_loopback && hasSink())) ? m_sinkHolder.getBuf() : m_sourceHolder.getBuf());
    bool timedOut = false;
    // A wait of 0 takes what is there now; finding nothing is not treated as an error, and the
    // result is ignored.
    if (buf.buf)
        buf.buf->waitAndTake(0, timedOut, 0, out, log);
}

bool ClsStream::readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &eos, _zdIoParams &params,
                          uint32_t, LogBase &)
{
    CritSecExitor lock(this);
    numRead = 0;
    if (maxCount == 0 || !dest) {
        eos = isEndOfStream();
        return false;
    }
    // Bytes left over from an earlier read are served first, and a call that finds some does not
    // go to the source, even if fewer than maxCount are pending.
    if (const uint32_t k = std::min(maxCount, m_pending.getViewSize())) {
        m_pending.readBytes(k, dest);
        numRead = k;
        eos = isEndOfStream();
        return true;
    }
    DataBuffer tmp;
    // The caller's wait and log are not used; the stream's own read timeout and read log apply.
    if (!ReadUntilMatchSrc::readBytes(*this, tmp, chunkSize(), uint32_t(m_readTimeoutMs), params, m_readLog)
        || tmp.getSize() == 0) {
        eos = isEndOfStream();
        return false;
    }
    // Reads come in whole chunks, so the surplus is kept. With maxCount 1000 and 65536 bytes
    // received, 1000 are copied out and 64536 wait in m_pending, which was empty at this stage.
    const uint32_t k = std::min(maxCount, tmp.getSize());
    std::memcpy(dest, tmp.getData(), k);
    m_pending.append(tmp.getData() + k, tmp.getSize() - k);
    numRead = k;
    return true;
}

bool ClsStream::_readSourceDb(DataBuffer &out, bool &eos, _zdIoParams &params, uint32_t, uint32_t, LogBase &)
{
    CritSecExitor lock(this);
    const bool ok = ReadUntilMatchSrc::readBytes(*this, out, chunkSize(), uint32_t(m_readTimeoutMs), params, m_readLog);
    eos = isEndOfStream();
    return ok;
}

bool ClsStream::writeToSink(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
{
    m_writeFailReason = 0;
    if (m_sinkClosed) {
        m_writeFailReason = 3;
        log.logError("Stream already closed.");
        return false;
    }
    // The sink file is created by the first write, so a stream that is never written creates none.
    // Later writes reuse the open output.
    if (!m_sinkFile.isEmpty() && !m_sinkOutput) {
        m_sinkOutput = OutputFile::createNewFile(m_sinkFile.getUtf8(), log);
        if (!m_sinkOutput) {
            m_writeFailReason = 4;
            return false;
        }
    }
    // Timeout is tested first because RunStream retries on reason 1 and stops on 2 and above.
    auto failReason = [&] { return params.isTimedOut() ? 1 : (params.abortCheck(log) ? 2 : 4); };
    if (m_sinkOutput) {
        if (!m_sinkOutput->writeBytes(bytes, count, params, log)) {
            m_writeFailReason = failReason();
            return false;
        }
        countWrite(count);
        return true;
    }
    if (m_sinkObject) {
        for (uint32_t done = 0; done < count;) {
            // Objects get at most one chunk per call: 150000 bytes with a chunk size of 65536 go
            // out as 65536, 65536 and 18928. Each piece is counted once sent, so the counters
            // include what went out before a failure.
            const uint32_t piece = std::min(count - done, chunkSize());
            if (!m_sinkObject->writeData(bytes + done, piece, uint32_t(m_writeTimeoutMs), params, log)) {
                m_writeFailReason = failReason();
                return false;
            }
            countWrite(piece);
            done += piece;
        }
        return true;
    }
    BufUse buf(m_sinkHolder.getBuf());
    // Allows another thread time to attach a sink: 2500 polls with 2 ms sleeps, about five seconds
    // at least, cut short if the progress monitor reports an abort.
    for (int poll = 0; !buf.buf && poll < 2500; ++poll) {
        if (params.m_progressMonitor && progressIsAborted(params.m_progressMonitor, log))
            break;
        PsdkWin32::sleepMs(2);
        buf.buf = m_sinkHolder.getBuf();
    }
    if (!buf.buf) {
        m_writeFailReason = 4;
        log.logError("No stream sink.");
        return false;
    }
    if (!buf.buf->appendBytes(bytes, count, params, log)) {
        m_writeFailReason = 5;
        return false;
    }
    countWrite(count);
    return true;
}

bool ClsStream::writeInternal(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
{
    // Writes go straight to the sink unless RunStream is active or this is a loopback without a
    // sink. In those two cases they enter the source buffer, to be picked up by the pump or by
    // this stream's own reads.
    if (!m_running && (!m_loopback || hasSink()))
        return writeToSink(bytes, count, params, log);
    m_writeFailReason = 0;
    // Set by WriteClose, which also ended the source buffer when the pump was running, so nothing
    // may be added after it.
    if (m_writeClosed) {
        m_writeFailReason = 3;
        log.logError("Stream has already ended.");
        return false;
    }
    BufUse buf(getOrCreateSourceBuffer(log));
    if (!buf.buf) {
        m_writeFailReason = 5;
        log.logError("Fatal internal error.");
        return false;
    }
    if (!buf.buf->appendBytes(bytes, count, params, log))
        return false;
    m_numReceived += count;
    return true;
}

bool ClsStream::ReadBytes(DataBuffer &out, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadBytes");
    CallParams call(*this, event);
    // Earlier contents are discarded even if the read then fails; ReadBd leaves existing bytes in
    // place.
    out.clearData();
    return finishSide(m_readLog, readToBuffer(out, uint32_t(m_readTimeoutMs), call.params, m_readLog));
}

bool ClsStream::ReadBd(ClsBinData &bd, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadBd");
    CallParams call(*this, event);
    return finishSide(m_readLog, readToBuffer(bd.data(), uint32_t(m_readTimeoutMs), call.params, m_readLog));
}

bool ClsStream::ReadNBytes(uint32_t count, DataBuffer &out, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadNBytes");
    CallParams call(*this, event);
    out.clearData();
    // The stream passes itself as the source, so this helper works through getPendingBuffer and
    // receiveMoreBytes.
    return finishSide(m_readLog, ReadUntilMatchSrc::readNBytes(*this, count, out, chunkSize(),
                                                               uint32_t(m_readTimeoutMs), call.params, m_readLog));
}

bool ClsStream::writeBytesMethod(const char *name, DataBuffer &bytes, ProgressEvent *event)
{
    SideMethod m(*this, m_writeLog, name);
    CallParams call(*this, event);
    return finishSide(m_writeLog, writeInternal(bytes.getData(), bytes.getSize(), call.params, m_writeLog));
}

bool ClsStream::WriteBytes(DataBuffer &bytes, ProgressEvent *event)
{
    return writeBytesMethod("WriteBytes", bytes, event);
}

bool ClsStream::WriteBd(ClsBinData &bd, ProgressEvent *event) { return writeBytesMethod("WriteBd", bd.data(), event); }

bool ClsStream::WriteByte(int32_t byte, ProgressEvent *event)
{
    SideMethod m(*this, m_writeLog, "WriteByte");
    CallParams call(*this, event);
    // Only the low eight bits are written: 0x141 goes out as 0x41 and -1 as 0xFF.
    const unsigned char b = uint8_t(byte);
    return finishSide(m_writeLog, writeInternal(&b, 1, call.params, m_writeLog));
}

bool ClsStream::writeStringInternal(XString &text, ProgressEvent *event)
{
    CallParams call(*this, event);
    DataBuffer bytes;
    bool converted = true;
    // A requested byte order mark always goes through the converter, UTF-8 included. Plain UTF-8
    // needs no conversion, as the text supplies it directly, and is copied as it is.
    if (m_stringBom)
        converted = text.getConvertedCpWithBom(m_stringCodePage, bytes);
    else if (m_stringCodePage == 65001)
        bytes.append(text.getUtf8(), text.getSizeUtf8());
    else
        converted = text.getConvertedCp(m_stringCodePage, bytes);
    // Conversion finishes before any output, so a failure here writes nothing.
    if (!converted) {
        m_writeLog.logError("Failed to convert to StringCharset");
        m_writeLog.logDataXString("StringCharset", m_stringCharset);
        return false;
    }
    return writeInternal(bytes.getData(), bytes.getSize(), call.params, m_writeLog);
}

bool ClsStream::WriteString(XString &text, ProgressEvent *event)
{
    SideMethod m(*this, m_writeLog, "WriteString");
    return finishSide(m_writeLog, writeStringInternal(text, event));
}

bool ClsStream::WriteSb(ClsStringBuilder &sb, ProgressEvent *event)
{
    SideMethod m(*this, m_writeLog, "WriteSb");
    return finishSide(m_writeLog, writeStringInternal(sb.text(), event));
}

bool ClsStream::RunStream(ProgressEvent *event)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "RunStream");
    // The flag rejects a nested call, since it stays set until the loop has finished and the sink
    // is closed.
    if (m_running) {
        log().logError("Stream is already running.");
        return false;
    }
    // Switches the other methods to pump mode: writes enter the source buffer, reads leave the
    // sink buffer, and the two counters advance separately.
    m_running = true;
    CallParams call(*this, event);
    DataBuffer work;
    bool endFlag = false, ok = true;
    for (;;) {
        if (!endFlag) {
            // With unsent bytes in hand the read uses a wait of 0, so the retry of the write is
            // not held up; with none it may wait for the full read timeout.
            const bool held = work.getSize() > 0;
            // Reason 1, a timeout, is not fatal: the loop goes round and reads again. Abort,
            // source failure and missing buffer or memory stop the run.
            if (!readNextChunk(work, held, held ? 0 : uint32_t(m_readTimeoutMs), endFlag, call.params, log())
                && (m_readFailReason == 2 || m_readFailReason == 4 || m_readFailReason == 5)) {
                ok = false;
                break;
            }
        }
        if (work.getSize() > 0) {
            // A timed-out write keeps the chunk for the next pass.
            if (writeToSink(work.getData(), work.getSize(), call.params, log()))
                work.clearData();
            else if (m_writeFailReason >= 2) {
                ok = false;
                break;
            }
        }
        // The run ends only when the source is finished and the last chunk has been accepted, so a
        // final write that timed out is tried again.
        if (endFlag && work.getSize() == 0) {
            if (log().m_verboseLogging)
                log().logInfo("endOfStream..");
            break;
        }
    }
    // The sink is closed after a failure as well as after success, and m_sinkClosed stays set, so
    // another run to a sink needs Reset first.
    closeSink(log());
    m_running = false;
    logSuccessFailure(ok);
    return ok;
}
