#include "os/fs/FindFile.h"

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FilePath.h"
#include "os/fs/OsPath.h"
#include "os/fs/WildcardMatch.h"
#include "os/time/UnixTime64.h"
#include "platform/win32/LastError.h"

#include <string>

namespace {

bool takesVerifyPattern(const std::string &spec)
{
    for (unsigned char c : spec)
        if (c >= 0x80 || c == '/' || c == '?' || c == '\\' || c == ':')
            return false;
    return spec.find('*') != std::string::npos;
}

std::string lowerAscii(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return s;
}

} // namespace

bool _zdFindFile::listed(const std::string &osDir, uint32_t &osError)
{
    if (!m_listedDir.empty() && m_listedDir == osDir)
        return true;
    m_listedDir.clear();
    if (!listDirectory(osDir, m_listing, osError))
        return false;
    m_listedDir = osDir;
    return true;
}

std::unique_ptr<_zdFindFile::Search> _zdFindFile::ffWin32OpenDir(XString &spec, LogBase &log)
{
    m_verifyPattern.clear();
    const std::string text = spec.getUtf8();
    if (!m_iteratorMode && takesVerifyPattern(text))
        m_verifyPattern.setString(lowerAscii(text).c_str());
    if (log.m_verboseLogging)
        log.logDataBracketed("ffWin32OpenDir_fileSpec", text.c_str());
    const std::string longForm = _zdFilePath::longPath(text);
    const size_t slash = longForm.find_last_of('\\');
    const std::string dirPart = longForm.substr(0, slash + 1), pattern = longForm.substr(slash + 1);

    auto search = std::make_unique<Search>();
    std::string osDir;
    uint32_t osError = 0;
    if (toOsPathOrFail(dirPart, osDir) && listed(osDir, osError)) {
        for (const DirEntry &e : m_listing)
            if (windowsWildcardMatch(e.name, pattern))
                search->entries.push_back(e);
        osError = search->entries.empty() ? uint32_t(win32::ERROR_FILE_NOT_FOUND_CODE) : 0u;
    } else if (!osError) {
        osError = win32::GetLastError();
    }
    win32::SetLastError(osError);
    m_lastError = osError;
    if (osError == 0)
        return search;
    log.logLastWindowsError();
    log.logDataBracketed("ffWin32OpenDir_longPath", longForm.c_str());
    return nullptr;
}

bool _zdFindFile::findFirst(XString &spec, LogBase &log)
{
    close();
    m_search = ffWin32OpenDir(spec, log);
    m_hasEntry = m_search != nullptr;
    return m_hasEntry;
}

bool _zdFindFile::findNext(bool &matched, LogBase &log)
{
    m_hasEntry = false;
    matched = false;
    if (!m_search) {
        log.logError("Directory handle not yet open.");
        return false;
    }
    m_hasEntry = readNextEntry(matched, log);
    return m_hasEntry;
}

// "*.*" matches every name here as it does in the search itself, so names
// without a dot are not dropped after the first entry.
bool _zdFindFile::readNextEntry(bool &matched, LogBase &log)
{
    matched = true;
    if (m_search->index + 1 >= m_search->entries.size()) {
        m_search->index = m_search->entries.size();
        win32::SetLastError(win32::ERROR_NO_MORE_FILES_CODE);
        return false;
    }
    ++m_search->index;
    if (!m_verifyPattern.isEmpty() && !m_iteratorMode) {
        const std::string name = lowerAscii(current().name);
        matched = windowsWildcardMatch(name, m_verifyPattern.getString());
        if (!matched && log.m_verboseLogging) {
            log.logInfo("Not a match.");
            log.logData("matchString", name.c_str());
            log.logData("verifyPattern", m_verifyPattern.getString());
        }
    }
    return true;
}

void _zdFindFile::close()
{
    m_search.reset();
    m_hasEntry = false;
}

void _zdFindFile::getFileName(XString &out, LogBase &) const
{
    out.setFromUtf8(m_hasEntry ? current().name.c_str() : "");
}

void _zdFindFile::getCreateTime(UnixTime64 &out) const
{
    if (m_hasEntry)
        out.seconds = current().creation;
}

void _zdFindFile::getLastModTime(UnixTime64 &out) const
{
    if (m_hasEntry)
        out.seconds = current().lastWrite;
}

bool _zdFileIterator::openDirectory(XString &dir, LogBase &log)
{
    std::string spec = dir.getUtf8();
    if (spec.empty() || (spec.back() != '\\' && spec.back() != '/'))
        spec += '\\';
    spec += "*.*";
    XString s(spec.c_str());
    return findFirst(s, log);
}

bool _zdFileIterator::next(LogBase &log)
{
    bool matched = false;
    return findNext(matched, log);
}
