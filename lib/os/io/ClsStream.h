#pragma once
// The stream object: one source and one sink. The source is a file (optionally
// one fixed-size part of it), a stream-I/O object, or a stream buffer shared with
// another stream or filled by a fixed text; the sink likewise a file, an object
// or a shared buffer. Reads and writes each log to a side log of their own, so a
// reading thread and a writing thread can work at once; RunStream pumps the
// source into the sink.
#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "core/log/ZdLogger.h"
#include "os/io/DataSource.h"
#include "core/buffers/DataBufferView.h"
#include "os/io/ReadUntilMatchSrc.h"
#include "os/io/StreamBuf.h"

class ClsBinData;
class ClsStringBuilder;
class FileDataSource;
class ProgressEvent;
class _zdOutput;
class _zdStreamIo;

class ClsStream : public ClsBase, public ReadUntilMatchSrc, public DataSource {
public:
    ClsStream();
    ~ClsStream() override;
    static ClsStream *createNewCls();

    void put_VerboseLogging(bool verbose) override;
    void put_DebugLogPath(const XString &path) override;

    // --- Properties ---
    int32_t get_ReadTimeoutMs() const { return m_readTimeoutMs; }
    void put_ReadTimeoutMs(int32_t v) { m_readTimeoutMs = v; }
    int32_t get_WriteTimeoutMs() const { return m_writeTimeoutMs; }
    void put_WriteTimeoutMs(int32_t v) { m_writeTimeoutMs = v; }
    int32_t get_DefaultChunkSize() const { return m_defaultChunkSize; }
    void put_DefaultChunkSize(int32_t v) { m_defaultChunkSize = v; }
    bool get_StringBom() const { return m_stringBom; }
    void put_StringBom(bool v) { m_stringBom = v; }
    void get_StringCharset(XString &out);
    void put_StringCharset(XString &name);
    void get_SourceFile(XString &out);
    void put_SourceFile(XString &path);
    void get_SinkFile(XString &out);
    void put_SinkFile(XString &path);
    int32_t get_SourceFilePart() const { return m_sourceFilePart; }
    void put_SourceFilePart(int32_t v);
    int32_t get_SourceFilePartSize() const { return m_sourceFilePartSize; }
    void put_SourceFilePartSize(int32_t v);
    int64_t get_Length64();
    void put_Length64(int64_t v);
    int32_t get_Length();
    void put_Length(int32_t v) { put_Length64(v); }
    int64_t get_NumReceived() const { return m_numReceived; }
    int64_t get_NumSent() const { return m_numSent; }
    bool get_EndOfStream();
    bool get_IsWriteClosed() const { return m_writeClosed; }
    int32_t get_ReadFailReason() const { return m_readFailReason; }
    int32_t get_WriteFailReason() const { return m_writeFailReason; }
    bool get_DataAvailable();
    bool get_CanRead();
    bool get_CanWrite();

    // --- Set-up ---
    bool SetSourceStream(ClsStream &other);
    bool SetSinkStream(ClsStream &other);
    bool SetSourceString(XString &text, XString &charset);
    bool SetSourceBytes(DataBuffer &bytes);
    void Reset();
    bool ToInt32(XString &name, XString &out);
    bool WriteClose();

    // --- Reading ---
    bool ReadBytes(DataBuffer &out, ProgressEvent *event);
    // Appends to the object's bytes.
    bool ReadBd(ClsBinData &bd, ProgressEvent *event);
    bool ReadString(XString &out, ProgressEvent *event);
    bool ReadSb(ClsStringBuilder &sb, ProgressEvent *event);
    bool ReadBytesENC(XString &encoding, XString &out, ProgressEvent *event);
    bool ReadNBytes(uint32_t count, DataBuffer &out, ProgressEvent *event);
    bool ReadNBytesENC(uint32_t count, XString &encoding, XString &out, ProgressEvent *event);
    bool ReadToCRLF(XString &out, ProgressEvent *event);
    bool ReadUntilMatch(XString &match, XString &out, ProgressEvent *event);

    // --- Writing ---
    bool WriteBytes(DataBuffer &bytes, ProgressEvent *event);
    bool WriteBd(ClsBinData &bd, ProgressEvent *event);
    bool WriteByte(int32_t byte, ProgressEvent *event);
    bool WriteBytesENC(XString &encoded, XString &encoding, ProgressEvent *event);
    bool WriteString(XString &text, ProgressEvent *event);
    bool WriteSb(ClsStringBuilder &sb, ProgressEvent *event);
    bool RunStream(ProgressEvent *event);

    // --- Library side ---
    bool setSourceObject(_zdStreamIo *obj);
    bool setSinkObject(_zdStreamIo *obj);
    bool enableLoopback(bool flowControl, LogBase &log);
    bool endSourceBuffer(LogBase &log);
    bool ensureStreamBuffers(LogBase &log);
    bool makeSourceBuffer(LogBase &log);
    bool makeSinkBuffer(LogBase &log);
    _zdStreamBuf *getOrCreateSourceBuffer(LogBase &log);
    void clearSource();
    void clearSink();
    void closeSink(LogBase &log);
    bool hasSource();
    bool hasSink();
    bool isEndOfStream();
    int64_t getSourceSize();
    bool writeToSink(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log);
    bool writeInternal(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log);

    // --- As a read-until-match source ---
    DataBufferView *getPendingBuffer() override { return &m_pending; }
    bool receiveMoreBytes(DataBuffer &out, uint32_t maxBytes, uint32_t waitMs, _zdIoParams &params,
                          LogBase &log) override;
    bool isSourceConnected(LogBase &log) override;

    // --- As a byte source ---
    bool readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &endOfStream,
                   _zdIoParams &params, uint32_t waitMs, LogBase &log) override;
    bool _readSourceDb(DataBuffer &out, bool &endOfStream, _zdIoParams &params, uint32_t chunkHint,
                       uint32_t waitMs, LogBase &log) override;
    bool endOfStream() override { return isEndOfStream(); }

private:
    uint32_t chunkSize() const { return m_defaultChunkSize > 0 ? uint32_t(m_defaultChunkSize) : 65536u; }
    bool openSourceFile(LogBase &log);
    void endSource();
    bool readFromSource(DataBuffer &out, uint32_t n, uint32_t waitMs, _zdIoParams &params, LogBase &log);
    bool readFromFile(DataBuffer &out, uint32_t n, uint32_t waitMs, _zdIoParams &params, LogBase &log);
    bool readFromObject(DataBuffer &out, uint32_t n, uint32_t waitMs, _zdIoParams &params, LogBase &log);
    bool readFromBuffer(DataBuffer &out, uint32_t n, uint32_t waitMs, _zdIoParams &params, LogBase &log);
    bool readNextChunk(DataBuffer &out, bool useGivenWait, uint32_t waitMs, bool &endFlag, _zdIoParams &params,
                       LogBase &log);
    bool readToBuffer(DataBuffer &out, uint32_t waitMs, _zdIoParams &params, LogBase &log);
    void drainPending(DataBuffer &out, LogBase &log);
    bool writeStringInternal(XString &text, ProgressEvent *event);
    // A public write of all the bytes under the method name.
    bool writeBytesMethod(const char *name, DataBuffer &bytes, ProgressEvent *event);
    // The read step of the string reads: converted bytes appended to the text.
    bool readStringAppend(XString &out, ProgressEvent *event);
    bool readUntilBytes(const unsigned char *match, uint32_t len, XString &out, _zdIoParams &params);
    // Ends a read or write method: the outcome into the side log, then the side
    // log's entries into the object's log.
    bool finishSide(_zdLogger &side, bool ok);
    // The sink buffer, created with its semaphore when missing.
    bool ensureSinkBuffer(LogBase &log);
    void countRead(uint32_t n);
    void countWrite(uint32_t n);
    bool appendConverted(const DataBuffer &bytes, XString &out, LogBase &log);

    DataBufferView m_pending;
    int64_t m_numReceived = 0;
    int64_t m_numSent = 0;
    int32_t m_sourceFilePart = 0;
    int32_t m_sourceFilePartSize = 0;
    _zdLogger m_readLog;
    _zdLogger m_writeLog;
    _zdStreamBufHolder m_sourceHolder;
    _zdStreamBufHolder m_sinkHolder;
    int64_t m_declaredLength = -1;
    FileDataSource *m_fileSource = nullptr;
    int64_t m_remaining = 0;
    _zdOutput *m_sinkOutput = nullptr;
    _zdStreamIo *m_sourceObject = nullptr;
    _zdStreamIo *m_sinkObject = nullptr;
    bool m_sinkClosed = false;
    bool m_writeClosed = false;
    bool m_sourceEnded = false;
    int32_t m_readFailReason = 0;
    int32_t m_writeFailReason = 0;
    XString m_stringCharset;
    int32_t m_stringCodePage = 65001;
    bool m_running = false;
    bool m_loopback = false;
    int32_t m_readTimeoutMs = 30000;
    int32_t m_writeTimeoutMs = 30000;
    bool m_stringBom = false;
    XString m_sourceFile;
    XString m_sinkFile;
    int32_t m_defaultChunkSize = 65536;
};
