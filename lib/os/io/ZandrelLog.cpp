#include "os/io/ZandrelLog.h"

#include <cstdio>
#include <string>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "os/time/DateParser.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without leading and trailing blanks, tabs, CRs and LFs.
std::string trimmed(const char *text, uint32_t n)
{
    uint32_t start = 0;
    while (start < n && isBlank(text[start]))
        ++start;
    while (n > start && isBlank(text[n - 1]))
        --n;
    return std::string(text + start, n - start);
}

} // namespace

ZandrelLog::ZandrelLog() { m_pending.setOwnsItems(true); }

bool ZandrelLog::enterContext(const char *name, bool)
{
    return m_pending.appendNewSb(name ? name : "");
}

bool ZandrelLog::leaveContext()
{
    if (m_pending.getSize() > 0)
        ZandrelObject::deleteObject(m_pending.pop());
    else if (m_depth > 0)
        --m_depth;
    return true;
}

bool ZandrelLog::appendPrefix(StringBuffer &line) const
{
    StringBuffer stamp;
    DateParser::getCurrentLocalTimestamp(stamp);
    return line.appendSb(stamp) && line.appendChar(' ') && line.appendCharN(' ', uint32_t(4 * m_depth));
}

void ZandrelLog::writeToFile(const StringBuffer &line) const
{
    FILE *f = PsdkWin32::openFileWithFallbacks(m_path.getString(), "a");
    if (!f)
        return;
    std::fprintf(f, "%s\n", trimmed(line.getString(), line.getSize()).c_str());
    std::fclose(f);
}

bool ZandrelLog::writeLine(const char *first, const char *second)
{
    CritSecExitor lock(this);
    if (!m_fileOn && !m_keepInMemory)
        return true;
    for (int32_t i = 0; i < m_pending.getSize(); ++i) {
        StringBuffer contextLine;
        if (appendPrefix(contextLine) && contextLine.append(m_pending.sbTextAt(i)) && contextLine.append(": \r\n")) {
            if (m_keepInMemory)
                m_memory.appendSb(contextLine);
            if (m_fileOn)
                writeToFile(contextLine);
        }
        ++m_depth;
    }
    m_pending.removeAllObjects();
    StringBuffer line;
    const bool built = appendPrefix(line) && line.append(first) &&
                       (!second || (line.append(": ") && line.append(second))) && line.append("\r\n");
    if (!built)
        return false;
    if (m_keepInMemory)
        m_memory.appendSb(line);
    if (m_fileOn)
        writeToFile(line);
    return true;
}

bool ZandrelLog::logDataInt(const char *tag, int32_t value)
{
    char text[12];
    intToDecimal(value, text);
    return writeLine(tag, text);
}

bool ZandrelLog::logLogText(LogBase &other)
{
    StringBuffer text;
    other.getText(text);
    return writeLine(trimmed(text.getString(), text.getSize()).c_str(), nullptr);
}

void ZandrelLog::setLogFilePath(const char *path)
{
    CritSecExitor lock(this);
    m_path.setString(path ? path : "");
    m_fileOn = !m_path.isEmpty();
}

void ZandrelLog::getLogFilePath(StringBuffer &out)
{
    CritSecExitor lock(this);
    out.setSb(m_path);
}

void ZandrelLog::setKeepInMemory(bool keep)
{
    CritSecExitor lock(this);
    m_keepInMemory = keep;
}

void ZandrelLog::getMemoryText(StringBuffer &out)
{
    CritSecExitor lock(this);
    out.appendSb(m_memory);
}

bool ZandrelLog::reset(const char *header)
{
    CritSecExitor lock(this);
    m_memory.clear();
    m_pending.removeAllObjects();
    m_depth = 0;
    if (header && !trimmed(header, strlenNullSafe(header)).empty())
        writeLine(header, nullptr);
    return true;
}
