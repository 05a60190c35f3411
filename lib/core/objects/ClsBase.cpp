#include "core/objects/ClsBase.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>

#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

namespace {

constexpr const char *kDllDate = "Aug 30 2017";
constexpr const char *kVersion = "2.1.0.17";

std::atomic<int32_t> g_bindingCode{0};
std::atomic<bool> g_hosted{false};
std::mutex g_languageMutex;
std::string g_languageText;

struct BindingName {
    int32_t code;
    const char *name;
};

constexpr BindingName kEnvironmentNames[] = {
    {3, "ActiveX"},           {33, "VBA"},
    {1, ".NET 1.*"},          {2, ".NET 2.0"},
    {264, ".NET 2.0 / x64"},  {4, ".NET 4.0"},
    {464, ".NET 4.0 / x64"},  {5, ".NET 4.5"},
    {564, ".NET 4.5 / x64"},  {6, ".NET 4.6"},
    {664, ".NET 4.6 / x64"},  {7, ".NET 4.6 VS2017"},
    {764, ".NET 4.6 VS2017 / x64"}, {10, "Windows Ruby"},
    {11, "Windows Python 2.*"}, {15, "Windows Python 3.*"},
    {12, "Windows Perl"},     {13, "Windows Java"},
    {16, "Windows Tcl"},      {17, "Windows Node.js"},
};

constexpr BindingName kLanguageSuffixes[] = {
    {10, " Ruby"}, {16, " Tcl"}, {17, " Node.js"}, {11, " Python 2.*"},
    {15, " Python 3.*"}, {12, " Perl"}, {13, " Java"}, {14, " PHP"},
};

template <size_t N>
const char *lookupBinding(const BindingName (&table)[N], int32_t code, const char *fallback)
{
    for (const BindingName &row : table)
        if (row.code == code)
            return row.name;
    return fallback;
}

// Every CR removed, then every LF made CR LF.
void toCrlf(StringBuffer &sb)
{
    StringBuffer out;
    const char *p = sb.getString();
    for (uint32_t i = 0; i < sb.getSize(); ++i) {
        if (p[i] == '\r')
            continue;
        if (p[i] == '\n')
            out.appendChar('\r');
        out.appendChar(p[i]);
    }
    sb.takeSb(out);
}

} // namespace

ClsBase::ClsBase()
{
    addRef();
}

ClsBase::~ClsBase()
{
    if (m_clsTag != kClsTag)
        Psdk::corruptObjectHook(0);
    m_clsTag = 0;
}

bool ClsBase::checkTag() const
{
    if (m_clsTag == kClsTag)
        return true;
    Psdk::corruptObjectHook(0);
    return false;
}

bool ClsBase::toString(XString &out)
{
    out.clear();
    return false;
}

void ClsBase::logMethodResult(const char *name, bool success)
{
    LogContextExitor ctx(*this, name);
    logSuccessFailure(success);
}

void ClsBase::logErrorInContext(const char *name, const char *text)
{
    LogContextExitor ctx(*this, name);
    m_log.logError(text);
}

bool ClsBase::get_VerboseLogging()
{
    if (!checkTag())
        return false;
    CritSecExitor lock(this);
    return m_log.m_verboseLogging;
}

void ClsBase::put_VerboseLogging(bool verbose)
{
    if (!checkTag())
        return;
    CritSecExitor lock(this);
    m_log.m_verboseLogging = verbose;
}

void ClsBase::resetContent() {}

void ClsBase::get_DebugLogPath(XString &out)
{
    if (!checkTag()) {
        out.clear();
        return;
    }
    CritSecExitor lock(this);
    m_log.getDebugLogPath(out);
}

void ClsBase::put_DebugLogPath(const XString &path)
{
    if (!checkTag())
        return;
    CritSecExitor lock(this);
    m_log.setDebugLogPath(path);
}

int32_t ClsBase::get_HeartbeatIntervalMs()
{
    return checkTag() ? m_heartbeatMs : 0;
}

void ClsBase::put_HeartbeatIntervalMs(int32_t ms)
{
    if (checkTag())
        m_heartbeatMs = ms;
}

int32_t ClsBase::get_PercentScale()
{
    return checkTag() ? m_percentScale : 100;
}

void ClsBase::put_PercentScale(int32_t scale)
{
    if (!checkTag())
        return;
    if (scale <= 9)
        m_percentScale = 100;
    else if (scale > 100000)
        m_percentScale = 100000;
    else
        m_percentScale = scale;
}

bool ClsBase::get_AbortRequested()
{
    return checkTag() ? m_log.abortRequested() : false;
}

void ClsBase::put_AbortRequested(bool abort)
{
    if (checkTag())
        m_log.requestAbort(abort);
}

void ClsBase::get_Version(XString &out)
{
    out.setFromUtf8(kVersion);
}

bool ClsBase::isValidObject() const
{
    if (m_clsTag == kClsTag)
        return true;
    Psdk::corruptObjectHook2(0);
    return false;
}

bool ClsBase::checkObjectArg(const ClsBase *obj, LogBase &log)
{
    if (obj && obj->m_clsTag == kClsTag)
        return true;
    log.logError("Invalid Zandrel object arg.");
    log.leaveContext();
    return false;
}

void ClsBase::releaseIfValid(ClsBase *obj) { releaseNIfValid(obj, 1); }
void ClsBase::releaseTwoIfValid(ClsBase *obj) { releaseNIfValid(obj, 2); }

void ClsBase::releaseNIfValid(ClsBase *obj, uint32_t n)
{
    if (!obj)
        return;
    if (obj->m_clsTag != kClsTag) {
        Psdk::corruptObjectHook(0);
        return;
    }
    obj->releaseN(n);
}

void ClsBase::enterMethod(const char *name)
{
    enterMethodWithLog(name, m_log);
}

void ClsBase::enterMethodWithLog(const char *name, LogBase &log)
{
    log.clearLog();
    log.enterContext(name, true);
    log.logData("DllDate", kDllDate);
    logVersion(log);
    logEnvironment(log);
    log.logDataLong("VerboseLogging", m_log.m_verboseLogging ? 1 : 0);
    m_log.requestAbort(false);
}

void ClsBase::logVersion(LogBase &log)
{
    log.logData("ZandrelVersion", kVersion);
}

void ClsBase::logEnvironment(LogBase &log)
{
    StringBuffer arch;
    arch.append(std::endian::native == std::endian::big ? "Big Endian; " : "Little Endian; ");
    arch.append(sizeof(void *) == 8 ? "64-bit" : "32-bit");
    log.logData("Architecture", arch.getString());

    {
        std::lock_guard<std::mutex> lock(g_languageMutex);
        if (!g_languageText.empty()) {
            log.logData("Language", g_languageText.c_str());
            return;
        }
    }
    const char *itemName = "Language";
    if (g_hosted.load()) {
        log.logData("Language", "Hosted");
        itemName = "Environment";
    }
    log.logData(itemName, lookupBinding(kEnvironmentNames, g_bindingCode.load(), "Visual C++ 10.0 (32-bit)"));
}

void ClsBase::logLanguageSuffix(const char *text, LogBase &log)
{
    StringBuffer value;
    value.append(text);
    value.append(lookupBinding(kLanguageSuffixes, g_bindingCode.load(), " C/C++"));
    log.logData("Language", value.getString());
}

void ClsBase::logSuccessFailureTo(bool success, LogBase &log)
{
    if (success)
        log.logInfo("Success.");
    else
        log.logError("Failed.");
}

void ClsBase::getLastLog(LogForm form, XString &out)
{
    if (!checkTag()) {
        out.clear();
        return;
    }
    CritSecExitor lock(this);
    StringBuffer sb;
    if (form == LogForm::Text)
        m_log.getText(sb);
    else if (form == LogForm::Xml)
        m_log.getXml(sb);
    else
        m_log.getHtml(sb);
    if (bindingWantsCrlf())
        toCrlf(sb);
    out.takeUtf8Sb(sb);
}

void ClsBase::get_LastLogText(XString &out) { getLastLog(LogForm::Text, out); }
void ClsBase::get_LastLogXml(XString &out) { getLastLog(LogForm::Xml, out); }
void ClsBase::get_LastLogHtml(XString &out) { getLastLog(LogForm::Html, out); }

bool ClsBase::saveLastLogXml(const XString &path)
{
    CritSecExitor lock(this);
    XString trimmed;
    trimmed.copyFromX(path);
    const StringBuffer &sb = trimmed.getUtf8Sb();
    const char *start = sb.getString();
    const char *end = start + sb.getSize();
    while (start < end && (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n'))
        ++start;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    if (start == end)
        return false;
    StringBuffer pathText;
    pathText.appendN(start, static_cast<uint32_t>(end - start));
    return m_log.saveXml(nullptr, pathText.getString());
}

void ClsBase::logExceptionText(XString &text)
{
    m_log.logDataXString("Exception", text);
}

void ClsBase::logActiveXError(int code)
{
    if (code == 0) {
        logErrorInContext("SomethingAsync", "Success");
        return;
    }
    static const char *const texts[] = {"NULL argument.", "Cannot create CLS object.",
                                        "Cannot get ActiveX Interface", "Cannot get COM object."};
    logErrorInContext("ActiveXError", code >= 1 && code <= 4 ? texts[code - 1] : "ActiveX Failure.");
}

bool ClsBase::isAspNetUser()
{
    StringBuffer user;
    PsdkWin32::appendUserName(user);
    return std::strcmp(user.getString(), "ASPNET") == 0;
}

void ClsBase::setBindingCode(int32_t code) { g_bindingCode.store(code); }
int32_t ClsBase::bindingCode() { return g_bindingCode.load(); }

bool ClsBase::bindingWantsCrlf()
{
    switch (g_bindingCode.load()) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 33: case 264: case 464: case 564: case 664:
        return true;
    default:
        return false;
    }
}

void ClsBase::setLanguageText(const char *text)
{
    std::lock_guard<std::mutex> lock(g_languageMutex);
    g_languageText = text ? text : "";
}

void ClsBase::setHostedEnvironment(bool hosted) { g_hosted.store(hosted); }

LogContextExitor::LogContextExitor(ClsBase &obj, const char *name) : m_log(&obj.log())
{
    obj.enterMethod(name);
}
