// The abstract logger every internal operation receives as its last argument,
// the scoped context opener, and the logger that discards everything.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class DataBuffer;
class XString;
class ClsBase;
class ClsJsonObject;
class RefCountedObject;
class _zdPerfCounters;
class UnixTime64;
class ZandrelSysTime;

class LogBase {
public:
    LogBase();
    virtual ~LogBase();
    LogBase(const LogBase &) = delete;
    LogBase &operator=(const LogBase &) = delete;

    // Renderings of what was kept; the base keeps nothing.
    virtual void getXml(StringBuffer &out);
    virtual void getHtml(StringBuffer &out);
    virtual void getText(StringBuffer &out);
    // Writes the XML rendering to a UTF-8 path; reserved is always null.
    virtual bool saveXml(void *reserved, const char *pathUtf8);
    virtual bool logError(const char *text);
    virtual bool logInfo(const char *text);
    // Text that the XML rendering writes verbatim (an XML fragment).
    virtual bool logRawText(const char *text);
    virtual bool clearLog();
    virtual bool enterContext(const char *name, bool flag);
    virtual bool leaveContext();
    virtual bool logData(const char *tag, const char *value);

    // 64-deep save stacks; a push beyond 64 and a pop at 0 change nothing.
    void pushQuiet(bool value);
    void popQuiet();
    void pushVerbose(bool value);
    void popVerbose();

    // The JSON object of structured results, made on the first request (by
    // the JSON layer, which defines this); null when that fails.
    ClsJsonObject *getJson();

    // The table of timing counters, made on request (none until then); the
    // dump logs the counters with 20 or more ticks under "perfCounters".
    void createPerfCounters();
    _zdPerfCounters *perfCounters() const { return m_perfCounters; }
    void logPerfCounters();

    // Abort request: written by another thread while a call runs.
    void requestAbort(bool value) { m_abortRequested.store(value, std::memory_order_relaxed); }
    bool abortRequested() const { return m_abortRequested.load(std::memory_order_relaxed); }
    // True once for a pending request, which it clears (the caller takes it over).
    bool takeAbortRequest() { return m_abortRequested.exchange(false, std::memory_order_relaxed); }

    // Data helpers: on a quiet log they do nothing and return true; otherwise
    // they return the result of logData (or logError).
    bool logDataSb(const char *tag, const StringBuffer &sb);
    bool logDataXString(const char *tag, XString &s);
    bool logDataAnsi(const char *tag, const char *ansiText);
    bool logDataLong(const char *tag, int32_t value);
    bool logDataUint32(const char *tag, uint32_t value);
    bool logDataInt64(const char *tag, int64_t value);
    bool logDataHex32(const char *tag, uint32_t value);
    bool logDataHexBytes(const char *tag, const unsigned char *bytes, uint32_t count);
    bool logDataHex(const char *tag, const DataBuffer &db);
    bool logHexDump(const char *tag, const unsigned char *bytes, uint32_t count);
    // Encodings of binary and text values.
    bool logDataBase64(const char *tag, const unsigned char *bytes, uint32_t count);
    // "[" + the "qp-2048" encoding + "]".
    bool logDataQp(const char *tag, const unsigned char *bytes, uint32_t count);
    // Quoted-printable text, lines of at most 76 characters.
    bool logDataQpText(const char *tag, const char *text);
    bool logDataQpSb(const char *tag, const StringBuffer &sb);
    // The digest of the bytes by the named hash, in the named encoding.
    bool logDataHash(const char *tag, const char *hashName, const char *encodingName, const unsigned char *bytes,
                     uint32_t count);
    // The time in RFC 822 form; the variants convert it to local time or UTC
    // first, or take it from Unix seconds.
    bool logSysTime(const char *tag, const ZandrelSysTime &time);
    bool logSysTimeAsLocal(const char *tag, const ZandrelSysTime &time);
    bool logSysTimeAsUtc(const char *tag, const ZandrelSysTime &time);
    bool logUnixTime(const char *tag, const UnixTime64 &time);
    bool logDataBracketed(const char *tag, const char *text);
    bool logDataSbMax(const char *tag, const StringBuffer &sb, uint32_t maxLen);
    bool logDataXStringMax(const char *tag, XString &s, uint32_t maxLen);
    bool logDataTrimmed(const char *tag, const StringBuffer &sb);
    bool logDataSbTrimmed(const char *tag, const StringBuffer &sb);
    bool logTimestamp(const char *tag);
    bool logTimestampN(int n);
    bool logCurrentDate(const char *tag, bool gmt);
    bool logTickCountHex(const char *tag);
    bool logElapsedMs(const char *tag, uint32_t startTick);
    bool logMemoryFailure(int32_t failurePoint, int32_t numBytes);
    bool logLastWindowsError();
    bool logWindowsError(uint32_t errorCode);

    bool m_verboseLogging = false;
    bool m_quiet = false;
    // Area-detail flags, each read by one subsystem before it logs extra detail.
    bool m_verboseTls;
    bool m_verboseSsh = false;
    bool m_verboseMime;
    bool m_verboseProgress = false;
    bool m_verboseAsn = false;
    bool m_verboseCharset = false;

    // The host's byte order, known at compile time (constructors once wrote
    // these process-wide flags, which raced between threads).
    static constexpr bool s_littleEndianHost = std::endian::native == std::endian::little;
    static constexpr bool s_bigEndianHost = !s_littleEndianHost;
    // Process-wide defaults of the TLS and MIME detail flags.
    static bool s_defaultVerboseTls;
    static bool s_defaultVerboseMime;

private:
    struct FlagStack {
        int32_t depth = 0;
        bool saved[64] = {};
        void push(bool &flag, bool value);
        void pop(bool &flag);
    };
    template <typename T>
    bool logDecimal(const char *tag, T value);
    bool logHexDumpText(const char *tag, const unsigned char *bytes, uint32_t count, bool trim);
    bool logDataTruncated(const char *tag, const char *text, uint32_t len, uint32_t maxLen, bool cutAtMax);
    bool logTimestampAs(const char *tag);

    FlagStack m_verboseStack;
    FlagStack m_quietStack;
    // The JSON object, held as its reference-counted base; released with the log.
    RefCountedObject *m_json = nullptr;
    _zdPerfCounters *m_perfCounters = nullptr;
    std::atomic<bool> m_abortRequested{false};
};

// Opens a context for the length of a scope.
class LogContextExitor {
public:
    LogContextExitor();
    LogContextExitor(LogBase *log, const char *name);
    LogContextExitor(LogBase &log, const char *name);
    LogContextExitor(LogBase &log, const char *name, bool enabled);
    // Starts a public method: clears the object's log and opens its context.
    LogContextExitor(ClsBase &obj, const char *name);
    virtual ~LogContextExitor();
    LogContextExitor(const LogContextExitor &) = delete;
    LogContextExitor &operator=(const LogContextExitor &) = delete;

private:
    uint32_t m_tag = 0xCC38A8B8;
    LogBase *m_log = nullptr;
};

// The logger that discards everything and reports success: the base's
// defaults are exactly that.
class LogNull : public LogBase {
};
