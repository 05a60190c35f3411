#include "core/log/ZdLogger.h"

#include <cstdio>
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/log/ZdErrorLog.h"

_zdLogger::_zdLogger() : m_name("ZandrelLog") {}

_zdLogger::~_zdLogger()
{
    CritSecExitor lock(this);
    ZandrelObject::deleteObject(m_errLog);
    m_errLog = nullptr;
    ZandrelObject::deleteObject(m_debugLogPath);
    m_debugLogPath = nullptr;
}

bool _zdLogger::ensureTree()
{
    if (!m_errLog)
        m_errLog = _zdErrorLog::createNew();
    return m_errLog != nullptr;
}

void _zdLogger::writeDebugLine(const char *first, const char *second, const char *suffix)
{
    if (!m_debugLogPath)
        return;
    StringBuffer line;
    line.appendCharN(' ', static_cast<uint32_t>(4 * (m_depth > 0 ? m_depth : 0)));
    line.append(first);
    line.append(second);
    line.append(suffix);
    // Opened and closed for each line so that the file is complete at every moment.
    FILE *f = PsdkWin32::openFileWithFallbacks(m_debugLogPath->getUtf8(), "a");
    if (!f)
        return;
    std::fwrite(line.getString(), 1, line.getSize(), f);
    std::fclose(f);
}

void _zdLogger::renderInto(StringBuffer &out, void (_zdErrorLog::*form)(StringBuffer &) const)
{
    CritSecExitor lock(this);
    out.weakClear();
    if (ensureTree())
        (m_errLog->*form)(out);
}

void _zdLogger::getXml(StringBuffer &out) { renderInto(out, &_zdErrorLog::renderXml); }

void _zdLogger::getHtml(StringBuffer &out) { renderInto(out, &_zdErrorLog::renderHtml); }

void _zdLogger::getText(StringBuffer &out) { renderInto(out, &_zdErrorLog::renderText); }

bool _zdLogger::saveXml(void *, const char *pathUtf8)
{
    StringBuffer xml;
    getXml(xml);
    if (!pathUtf8)
        return false;
    FILE *f = PsdkWin32::openFileWithFallbacks(pathUtf8, "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(xml.getString(), 1, xml.getSize(), f) == xml.getSize();
    return std::fclose(f) == 0 && written;
}

bool _zdLogger::logTextEntry(char kind, const char *text)
{
    if (m_quiet || !text)
        return true;
    CritSecExitor lock(this);
    if (!ensureTree())
        return false;
    if (kind == 'E')
        m_errLog->addError(text);
    else if (kind == 'I')
        m_errLog->addInfo(text);
    else
        m_errLog->addRawText(text);
    if (kind != 'X')
        writeDebugLine(text, "", "\n");
    return true;
}

bool _zdLogger::logError(const char *text) { return logTextEntry('E', text); }
bool _zdLogger::logInfo(const char *text) { return logTextEntry('I', text); }
bool _zdLogger::logRawText(const char *text) { return logTextEntry('X', text); }

bool _zdLogger::logData(const char *tag, const char *value)
{
    if (m_quiet)
        return true;
    StringBuffer cleaned;
    if (tag) {
        const char *start = tag;
        const char *end = tag + std::strlen(tag);
        while (start < end && (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n'))
            ++start;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
            --end;
        for (const char *p = start; p < end; ++p)
            cleaned.appendChar(*p == ' ' ? '_' : *p);
    }
    if (cleaned.isEmpty())
        return false;
    if (!value)
        value = "(NULL)";
    CritSecExitor lock(this);
    if (!ensureTree())
        return false;
    m_errLog->addData(cleaned.getString(), value);
    if (m_debugLogPath) {
        cleaned.append(": ");
        writeDebugLine(cleaned.getString(), value, "\n");
    }
    return true;
}

bool _zdLogger::enterContext(const char *name, bool)
{
    if (m_quiet)
        return true;
    CritSecExitor lock(this);
    if (!ensureTree())
        return false;
    m_errLog->enterContext(name ? name : "", m_verboseLogging);
    writeDebugLine(name ? name : "", ":", "\n");
    ++m_depth;
    return true;
}

bool _zdLogger::leaveContext()
{
    if (m_quiet)
        return true;
    CritSecExitor lock(this);
    if (!ensureTree())
        return false;
    const uint32_t ms = m_errLog->leaveContext(m_verboseLogging);
    if (ms != 0 && m_verboseLogging) {
        char digits[12];
        uintToDecimal(ms, digits);
        writeDebugLine("(leaveContext ", digits, "ms)\n");
    } else {
        writeDebugLine("(leaveContext)", "", "\n");
    }
    if (m_depth > 0)
        --m_depth;
    return true;
}

bool _zdLogger::clearLog()
{
    CritSecExitor lock(this);
    if (!ensureTree())
        return false;
    m_errLog->reset(m_name.getUtf8());
    m_depth = 0;
    return true;
}

void _zdLogger::setDebugLogPath(const XString &path)
{
    CritSecExitor lock(this);
    if (path.isEmpty()) {
        ZandrelObject::deleteObject(m_debugLogPath);
        m_debugLogPath = nullptr;
        return;
    }
    if (!m_debugLogPath)
        m_debugLogPath = XString::createNew();
    if (m_debugLogPath)
        m_debugLogPath->copyFromX(path);
}

void _zdLogger::getDebugLogPath(XString &out)
{
    CritSecExitor lock(this);
    if (m_debugLogPath)
        out.copyFromX(*m_debugLogPath);
    else
        out.clear();
}

void _zdLogger::takeEntries(_zdLogger &other)
{
    if (&other == this)
        return;
    CritSecExitor lock(this);
    CritSecExitor otherLock(&other);
    ZandrelObject::deleteObject(m_errLog);
    m_errLog = other.m_errLog;
    other.m_errLog = nullptr;
}
