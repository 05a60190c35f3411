// Base of every implementation class behind the public API: reference counted
// and its own lock, with the object's own log and the settings every public
// method shares. Also defines how a public method starts and ends its log.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/objects/RefCountedObject.h"
#include "core/log/ZdLogger.h"

class ClsJsonObject;
class DataBuffer;
class _zdCharset;
class XString;

class ClsBase : public RefCountedObject {
public:
    static constexpr uint32_t kClsTag = 0x991144AA;

    // Takes the object's first reference (count 1).
    ClsBase();
    ~ClsBase() override;

    virtual bool toString(XString &out);
    // A whole method log: the method's start, "Success." or "Failed.", the end.
    virtual void logMethodResult(const char *name, bool success);
    virtual void logErrorInContext(const char *name, const char *text);
    virtual bool get_VerboseLogging();
    virtual void put_VerboseLogging(bool verbose);
    virtual void resetContent();
    virtual void get_DebugLogPath(XString &out);
    // An empty path ends debug logging.
    virtual void put_DebugLogPath(const XString &path);

    int32_t get_HeartbeatIntervalMs();
    void put_HeartbeatIntervalMs(int32_t ms);
    // Values up to 9 store 100, values above 100000 store 100000.
    int32_t get_PercentScale();
    void put_PercentScale(int32_t scale);
    bool get_AbortRequested();
    void put_AbortRequested(bool abort);
    // Read by a task on another thread right after its call.
    bool get_LastCallSucceeded() const { return m_lastMethodSuccess.load(std::memory_order_acquire); }
    void put_LastCallSucceeded(bool success) { m_lastMethodSuccess.store(success, std::memory_order_release); }
    void get_Version(XString &out);
    int32_t classId() const { return m_classId; }

    LogBase &log() { return m_log; }
    _zdLogger &objectLog() { return m_log; }
    // Under the object lock, the log's JSON object (defined by the JSON layer).
    ClsJsonObject *getLogJson();
    bool isValidObject() const;
    // False (after logging and closing the log's current context) when obj is not a live object.
    static bool checkObjectArg(const ClsBase *obj, LogBase &log);
    static void releaseIfValid(ClsBase *obj);
    static void releaseTwoIfValid(ClsBase *obj);

    // The start of every public method: clears the log, opens the method's
    // context, logs the build, the environment and the verbose flag, and
    // clears the abort request.
    void enterMethod(const char *name);
    // The same steps on a separate log (the verbose flag and abort request are the object's).
    void enterMethodWithLog(const char *name, LogBase &log);
    void logVersion(LogBase &log);
    void logEnvironment(LogBase &log);
    void logLanguageSuffix(const char *text, LogBase &log);
    void logSuccessFailure(bool success) { logSuccessFailureTo(success, m_log); }
    static void logSuccessFailureTo(bool success, LogBase &log);

    // The last method's log; converted to CR LF line ends for bindings that want them.
    void get_LastLogText(XString &out);
    void get_LastLogXml(XString &out);
    void get_LastLogHtml(XString &out);
    bool saveLastLogXml(const XString &path);

    void logExceptionText(XString &text);
    void logActiveXError(int code);
    static bool isAspNetUser();

    // Charset helpers of the API classes. A charset name is lower-cased and a
    // leading "bom:" removed (for the way to bytes it asks for a byte-order mark).
    bool charsetBytesToString(XString &charset, const DataBuffer &bytes, XString &out, LogBase &log);
    // Appends the bytes to out as UTF-8: code pages 1 to 99 name a binary
    // encoding, 65001 is taken as it stands, others are converted.
    bool codePageBytesToString(int32_t codePage, const DataBuffer &bytes, XString &out, LogBase &log);
    bool stringToCharsetBytes(XString &charset, XString &text, DataBuffer &out, bool hint, bool leaveOnFailure,
                              LogBase &log);
    bool stringToCodePageBytes(const _zdCharset &charset, XString &text, DataBuffer &out, bool bom, bool hint,
                               bool leaveOnFailure, LogBase &log);
    // The older form: out emptied first; failures logged only when verbose.
    bool stringToCharsetBytesCp(XString &charset, XString &text, DataBuffer &out, LogBase &log);

    // Process-wide settings of the language binding.
    static void setBindingCode(int32_t code);
    static int32_t bindingCode();
    static bool bindingWantsCrlf();
    static void setLanguageText(const char *text);
    static void setHostedEnvironment(bool hosted);

protected:
    int32_t m_classId = 0;

private:
    static void releaseNIfValid(ClsBase *obj, uint32_t n);
    bool checkTag() const;
    enum class LogForm { Text, Xml, Html };
    void getLastLog(LogForm form, XString &out);

    _zdLogger m_log;
    int32_t m_heartbeatMs = 0;
    int32_t m_percentScale = 100;
    uint32_t m_clsTag = kClsTag;
    std::atomic<bool> m_lastMethodSuccess{true};
};
