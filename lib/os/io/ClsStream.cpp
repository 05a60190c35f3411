/*
 * Sets up, shares, measures and closes the two ends of a stream, and keeps its counters and
 * properties. Each end is a file path, a reference-counted object or a stream buffer in a holder;
 * connecting two streams puts one buffer into the holders of both. Source files are opened lazily,
 * by the first read or by a length query. Most state is guarded by the object's own lock, and
 * m_running and m_loopback decide which end a query looks at.
 */
#include "os/io/ClsStream.h"

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "os/fs/FileSys.h"
#include "os/io/FileDataSource.h"
#include "os/io/IoParams.h"
#include "os/io/Output.h"
#include "os/io/ClsStreamCall.h"
#include "os/io/StreamIo.h"

#include <new>
#include <string>

using namespace streamcall;

namespace {

// Returns true at once when the holder already has a buffer, so an existing one keeps its
// contents. A new buffer counts as usable only once its semaphore exists.
bool getOrCreate(_zdStreamBufHolder &holder, LogBase &log)
{
    BufUse existing(holder.getBuf());
    if (existing.buf)
        return true;
    BufUse created(holder.createBuf());
    return created.buf && created.buf->ensureSemaphore(log);
}

} // namespace

// The charset name has to agree with m_stringCodePage, which starts at 65001, the UTF-8 code page.
ClsStream::ClsStream() { m_stringCharset.setFromUtf8("utf-8"); }

ClsStream::~ClsStream()
{
    CritSecExitor lock(this);
    clearSource();
    clearSink();
}

ClsStream *ClsStream::createNewCls() { return new (std::nothrow) ClsStream(); }

void ClsStream::put_VerboseLogging(bool verbose)
{
    // The side logs are separate objects, so the base class setting has to be repeated on both.
    ClsBase::put_VerboseLogging(verbose);
    m_readLog.m_verboseLogging = verbose;
    m_writeLog.m_verboseLogging = verbose;
}

void ClsStream::put_DebugLogPath(const XString &path)
{
    CritSecExitor lock(this);
    ClsBase::put_DebugLogPath(path);
    m_readLog.setDebugLogPath(path);
    m_writeLog.setDebugLogPath(path);
}

void ClsStream::get_StringCharset(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_stringCharset);
}

void ClsStream::get_SourceFile(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_sourceFile);
}

void ClsStream::put_SourceFile(XString &path)
{
    CritSecExitor lock(this);
    m_sourceFile.copyFromX(path);
}

void ClsStream::get_SinkFile(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_sinkFile);
}

void ClsStream::put_SinkFile(XString &path)
{
    CritSecExitor lock(this);
    m_sinkFile.copyFromX(path);
}

void ClsStream::put_SourceFilePart(int32_t v)
{
    // A negative value is ignored and the earlier one stays.
    if (v >= 0)
        m_sourceFilePart = v;
}

void ClsStream::put_SourceFilePartSize(int32_t v)
{
    if (v >= 0)
        m_sourceFilePartSize = v;
}

// Every negative length is stored as -1, the mark for "not declared" that get_Length64 tests for.
void ClsStream::put_Length64(int64_t v) { m_declaredLength = v < 0 ? -1 : v; }

void ClsStream::endSource()
{
    // The flag outlives the deleted file source: it stops get_Length64 and readFromSource from
    // opening the same file again.
    m_sourceEnded = true;
    m_remaining = 0;
    delete m_fileSource;
    m_fileSource = nullptr;
}

// Opens SourceFile and sets the bytes to read: the part, or what is left of the file after its start.
bool ClsStream::openSourceFile(LogBase &log)
{
    // False means the file could not be opened. An empty file, or a part that starts at or past
    // the end, returns true with m_sourceEnded set and no file source, so callers must check the
    // flag before reading.
    m_fileSource = new (std::nothrow) FileDataSource();
    if (!m_fileSource || !m_fileSource->openFile(m_sourceFile, log)) {
        delete m_fileSource;
        m_fileSource = nullptr;
        return false;
    }
    const int64_t size = m_fileSource->getFileSize64(log);
    if (size <= 0) {
        endSource();
        return true;
    }
    int64_t offset = 0;
    // Parts count from zero. With part 2 and part size 1000 the offset is 2000; a file of 2500
    // bytes then leaves 500 to read, and one of 2000 bytes or fewer ends at once. Both factors are
    // widened first because their product can exceed 32 bits.
    if (m_sourceFilePart > 0 && m_sourceFilePartSize > 0) {
        offset = int64_t(m_sourceFilePart) * int64_t(m_sourceFilePartSize);
        if (offset >= size) {
            endSource();
            return true;
        }
        if (!m_fileSource->seekAbsolute(offset, log)) {
            log.logError("Failed to skip forward to source file part.");
            endSource();
            return true;
        }
    }
    m_remaining = size - offset;
    // Caps the count at one part, while a shorter last part keeps its smaller size. A part size of
    // 0 reads the whole file.
    if (m_sourceFilePartSize > 0 && m_sourceFilePartSize < m_remaining)
        m_remaining = m_sourceFilePartSize;
    return true;
}

// For a file this is what is still to be read, not the file's total, so it shrinks as reads
// proceed: 2500 bytes with 1000 already read gives 1500. The query may itself open the file, and
// that open source is then used by the next read. Without a file, a declared length wins over the
// object's own, and -1 means unknown.
int64_t ClsStream::get_Length64()
{
    CritSecExitor lock(this);
    if (m_sourceFile.isEmpty()) {
        if (m_declaredLength >= 0)
            return m_declaredLength;
        return m_sourceObject ? m_sourceObject->getLength() : -1;
    }
    if (m_fileSource)
        return m_remaining;
    if (m_sourceEnded)
        return 0;
    LogNull quiet;
    if (!openSourceFile(quiet))
        return m_declaredLength;
    return m_remaining;
}

int32_t ClsStream::get_Length()
{
    const int64_t v = get_Length64();
    // A length that does not fit gives 0 instead of a truncated number; the unknown value -1
    // passes through.
    return (v >= -2147483647LL && v <= 2147483647LL) ? int32_t(v) : 0;
}

bool ClsStream::get_EndOfStream()
{
    // Looks at the flags alone, without the lock and without regard to bytes waiting in m_pending;
    // isEndOfStream is the stricter test.
    if (m_loopback)
        return hasSink() ? m_sinkClosed : m_sourceEnded;
    return m_running ? m_sinkClosed : m_sourceEnded;
}

bool ClsStream::isEndOfStream()
{
    CritSecExitor lock(this);
    if (m_loopback) {
        if (hasSink())
            return m_sinkClosed;
        // Loopback without a sink reads back from the source buffer, so that buffer decides.
        // Before it exists, the stream counts as ended when nothing is pending.
        BufUse src(m_sourceHolder.getBuf());
        return src.buf ? src.buf->isEndOfStream() : m_pending.getViewSize() == 0;
    }
    if (m_running)
        return m_sinkClosed;
    // Bytes already fetched but not yet handed out keep the stream from counting as ended.
    return m_sourceEnded && m_pending.getViewSize() == 0;
}

bool ClsStream::hasSink() { return m_sinkObject || !m_sinkFile.isEmpty() || m_sinkHolder.hasBuf(); }

bool ClsStream::hasSource() { return m_sourceObject || !m_sourceFile.isEmpty() || m_sourceHolder.hasBuf(); }

// Drops the buffer, the object reference and the open file, but leaves the SourceFile path and the
// end flag as they are.
void ClsStream::clearSource()
{
    CritSecExitor lock(this);
    m_sourceHolder.clearBuf();
    if (m_sourceObject)
        m_sourceObject->release();
    m_sourceObject = nullptr;
    delete m_fileSource;
    m_fileSource = nullptr;
}

void ClsStream::clearSink()
{
    CritSecExitor lock(this);
    m_sinkHolder.clearBuf();
    if (m_sinkObject)
        m_sinkObject->release();
    m_sinkObject = nullptr;
    delete m_sinkOutput;
    m_sinkOutput = nullptr;
}

// Makes the buffer the sink in place of an object or open output. A buffer that is already there
// is kept, so a stream connected to it stays connected.
bool ClsStream::makeSinkBuffer(LogBase &log)
{
    CritSecExitor lock(this);
    if (m_sinkObject)
        m_sinkObject->release();
    m_sinkObject = nullptr;
    delete m_sinkOutput;
    m_sinkOutput = nullptr;
    return getOrCreate(m_sinkHolder, log);
}

bool ClsStream::makeSourceBuffer(LogBase &log)
{
    CritSecExitor lock(this);
    if (m_sourceObject)
        m_sourceObject->release();
    m_sourceObject = nullptr;
    delete m_fileSource;
    m_fileSource = nullptr;
    return getOrCreate(m_sourceHolder, log);
}

_zdStreamBuf *ClsStream::getOrCreateSourceBuffer(LogBase &log)
{
    CritSecExitor lock(this);
    if (!getOrCreate(m_sourceHolder, log))
        return nullptr;
    // The result comes from getBuf and has to be released by the caller, which the callers here do
    // through BufUse.
    return m_sourceHolder.getBuf();
}

bool ClsStream::SetSourceStream(ClsStream &other)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "SetSourceStream");
    // What the other stream writes to its sink becomes what this one reads, through one shared
    // buffer. The buffer is made before clearSource, so a failure here leaves the present source
    // in place.
    if (!other.makeSinkBuffer(log())) {
        log().logError("Failed to create stream buf.");
        return false;
    }
    clearSource();
    BufUse buf(other.m_sinkHolder.getBuf());
    return m_sourceHolder.setBuf(buf.buf);
}

bool ClsStream::SetSinkStream(ClsStream &other)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "SetSinkStream");
    // The mirror of SetSourceStream: this stream's sink and the other's source become the same
    // buffer.
    if (!other.makeSourceBuffer(log())) {
        log().logError("Failed to create stream buf.");
        return false;
    }
    clearSink();
    BufUse buf(other.m_sourceHolder.getBuf());
    return m_sinkHolder.setBuf(buf.buf);
}

bool ClsStream::SetSourceBytes(DataBuffer &bytes)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "SetSourceBytes");
    if (!makeSourceBuffer(log())) {
        log().logError("Failed to create stream buf.");
        return false;
    }
    BufUse buf(m_sourceHolder.getBuf());
    _zdIoParams params;
    const bool ok = buf.buf->appendDb(bytes, false, params, log());
    // Marks the buffer as complete, so a reader meets the end after these bytes instead of waiting
    // for more. This happens even if the append failed.
    buf.buf->setEnded(log());
    return ok;
}

bool ClsStream::setSourceObject(_zdStreamIo *obj)
{
    if (!obj)
        return false;
    CritSecExitor lock(this);
    clearSource();
    obj->addRef();
    // The stream holds its own reference, given back by clearSource or makeSourceBuffer.
    m_sourceObject = obj;
    return true;
}

bool ClsStream::setSinkObject(_zdStreamIo *obj)
{
    if (!obj)
        return false;
    CritSecExitor lock(this);
    clearSink();
    obj->addRef();
    m_sinkObject = obj;
    return true;
}

bool ClsStream::enableLoopback(bool flowControl, LogBase &log)
{
    CritSecExitor lock(this);
    m_loopback = true;
    // With a sink present, writes go to that sink and no loopback buffer is needed, so flowControl
    // has no effect. Otherwise the source buffer carries written bytes back to the reads.
    if (hasSink())
        return true;
    BufUse buf(getOrCreateSourceBuffer(log));
    if (buf.buf)
        buf.buf->setFlowControl(flowControl);
    return buf.buf != nullptr;
}

bool ClsStream::endSourceBuffer(LogBase &log)
{
    if (hasSink())
        return true;
    BufUse buf(m_sourceHolder.getBuf());
    if (buf.buf)
        buf.buf->setEnded(log);
    return true;
}

bool ClsStream::ensureStreamBuffers(LogBase &log)
{
    CritSecExitor lock(this);
    // Gives a buffer only to a side that has no object, buffer or file path, so a configured end
    // is never replaced.
    if (!m_sourceObject && !m_sourceHolder.hasBuf() && m_sourceFile.isEmpty())
        getOrCreate(m_sourceHolder, log);
    if (!m_sinkObject && !m_sinkHolder.hasBuf() && m_sinkFile.isEmpty())
        getOrCreate(m_sinkHolder, log);
    return true;
}

void ClsStream::closeSink(LogBase &log)
{
    CritSecExitor lock(this);
    // From here on writeToSink refuses with reason 3. The sink buffer is marked ended but stays in
    // its holder, so a reader can still collect what it contains.
    m_sinkClosed = true;
    BufUse buf(m_sinkHolder.getBuf());
    if (buf.buf)
        buf.buf->setEnded(log);
    delete m_sinkOutput;
    m_sinkOutput = nullptr;
    if (m_sinkObject) {
        m_sinkObject->closeStream(log);
        m_sinkObject->release();
        m_sinkObject = nullptr;
    }
}

bool ClsStream::WriteClose()
{
    m_writeLog.clearLog();
    enterMethodWithLog("WriteClose", m_writeLog);
    // While RunStream is active, written bytes enter through the source buffer, so only that
    // buffer is ended; the pump then drains it and closes the sink itself. Otherwise the sink is
    // closed directly.
    if (m_running) {
        BufUse buf(m_sourceHolder.getBuf());
        if (buf.buf)
            buf.buf->setEnded(m_writeLog);
    } else {
        closeSink(m_writeLog);
    }
    m_writeClosed = true;
    m_writeLog.leaveContext();
    return finishSide(m_writeLog, true);
}

void ClsStream::Reset()
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "Reset");
    // File paths, charset, timeouts and the loopback setting survive. With m_sourceEnded cleared
    // and the file source gone, the next read opens SourceFile again from the start of its part.
    clearSource();
    clearSink();
    m_readFailReason = m_writeFailReason = 0;
    m_sinkClosed = m_writeClosed = m_sourceEnded = false;
    m_remaining = 0;
    m_numReceived = m_numSent = 0;
    m_running = false;
}

bool ClsStream::ToInt32(XString &name, XString &out)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "ToInt32");
    out.clear();
    std::string n = name.getUtf8();
    // Lookup ignores surrounding blanks and ASCII case, so " NumSent " is matched as "numsent". A
    // name of blanks alone becomes empty and returns false, with the output already cleared.
    const size_t a = n.find_first_not_of(" \t\r\n"), b = n.find_last_not_of(" \t\r\n");
    n = a == std::string::npos ? std::string() : n.substr(a, b - a + 1);
    for (char &c : n)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    int64_t v;
    if (n == "length")
        v = get_Length64();
    else if (n == "numreceived")
        v = m_numReceived;
    else if (n == "numsent")
        v = m_numSent;
    else
        return false;
    return out.appendUtf8(std::to_string(v).c_str());
}

int64_t ClsStream::getSourceSize()
{
    CritSecExitor lock(this);
    if (!m_sourceFile.isEmpty()) {
        bool ok = false;
        // Takes the size of the whole file from the file system, without opening the source or
        // applying the part settings, unlike get_Length64.
        const int64_t size = FileSys::fileSize64(m_sourceFile, nullptr, ok);
        return ok ? size : -1;
    }
    return m_sourceObject ? m_sourceObject->getLength() : -1;
}

bool ClsStream::get_DataAvailable()
{
    CritSecExitor lock(this);
    // In these two modes reads are served from the sink end, so pending bytes and the sink buffer
    // are checked instead of the source.
    if (m_running || (m_loopback && hasSink())) {
        if (m_pending.getViewSize())
            return true;
        BufUse buf(m_sinkHolder.getBuf());
        return buf.buf && buf.buf->hasPending();
    }
    if (m_sourceObject)
        return m_sourceObject->isDataAvailable();
    BufUse buf(m_sourceHolder.getBuf());
    return buf.buf && buf.buf->hasPending();
}

bool ClsStream::get_CanRead()
{
    CritSecExitor lock(this);
    // A file path takes precedence over an object, and a stream with neither reports true.
    return (m_sourceFile.isEmpty() && m_sourceObject) ? m_sourceObject->isReadable() : true;
}

bool ClsStream::get_CanWrite()
{
    CritSecExitor lock(this);
    return (m_sinkFile.isEmpty() && m_sinkObject) ? m_sinkObject->isWritable() : true;
}

bool ClsStream::finishSide(_zdLogger &side, bool ok)
{
    logSuccessFailureTo(ok, side);
    // The object's log and last result are shared by the read and write sides, so the merge is
    // done under the lock.
    CritSecExitor lock(this);
    objectLog().takeEntries(side);
    put_LastCallSucceeded(ok);
    return ok;
}

bool ClsStream::ensureSinkBuffer(LogBase &log) { return getOrCreate(m_sinkHolder, log); }

void ClsStream::countRead(uint32_t n)
{
    // Outside RunStream a read is the whole transfer, so 100 bytes add 100 to both counters.
    // During a run the matching write adds the sent count itself, and counting it here would
    // double it.
    m_numReceived += n;
    if (!m_running)
        m_numSent += n;
}

void ClsStream::countWrite(uint32_t n)
{
    m_numSent += n;
    if (!m_running)
        m_numReceived += n;
}
