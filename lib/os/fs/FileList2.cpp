/*
 * Scans directories for names that fit a pattern and keeps the accepted ones in a linked list.
 * addFiles and addFilesMax prepare the pattern, extension filter and base directory and then call
 * addDirNonRecursive, which works through a queue of directories. Each hit goes to takeCandidate
 * for counting and to checkAddFile for filtering and storing. The two static methods run a
 * one-level scan and copy the full paths out, sorted.
 */
#include "os/fs/FileList2.h"

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "os/fs/FilePath.h"
#include "os/fs/FileSys.h"
#include "os/fs/FindFile.h"
#include "os/fs/WildcardMatch.h"
#include "os/io/ProgressBridge.h"
#include "platform/win32/LastError.h"

#include <deque>
#include <new>
#include <string>
#include <string_view>

namespace {

bool matchesAny(ExtPtrArray *patterns, const std::string &name)
{
    for (int32_t i = 0; i < patterns->getSize(); ++i) {
        const zandrel::StringBuffer *p = patterns->sbAt(i);
        if (p && !p->isEmpty() && starWildcardMatch(name, p->getString()))
            return true;
    }
    return false;
}

// Folds A to Z only and compares other bytes exactly, so .TXT equals .txt while accented letters
// must agree. b must not be null.
bool equalsNoCase(const std::string &a, const char *b)
{
    const std::string other(b);
    if (a.size() != other.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = other[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

std::string specFor(const std::string &dir, const std::string &pattern)
{
    const bool sep = !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
    const bool patternSep = !pattern.empty() && (pattern[0] == '/' || pattern[0] == '\\');
    return dir + ((sep || patternSep) ? "" : "\\") + pattern;
}

} // namespace

_zdFileList2::_zdFileList2() { FileSys::getCurrentDir(m_baseDir); }

// One kind of separator matters here because checkAddFile strips this text from the full paths and
// then looks for a backslash.
void _zdFileList2::setBaseDir(XString &dir)
{
    std::string d = dir.getUtf8();
    for (char &c : d)
        if (c == '/')
            c = '\\';
    m_baseDir.setFromUtf8(d.c_str());
    m_baseDirSet = true;
}

bool _zdFileList2::addFiles(ExtPtrArray *include, ExtPtrArray *exclude, ExtPtrArray *excludedDirs,
                            ProgressMonitor *pm, LogBase &log)
{
    return addFilesMax(0, include, exclude, excludedDirs, pm, log);
}

bool _zdFileList2::addFilesMax(int32_t maxCount, ExtPtrArray *include, ExtPtrArray *exclude,
                               ExtPtrArray *excludedDirs, ProgressMonitor *pm, LogBase &log)
{
    LogContextExitor ctx(log, "addFilesMax");
    if (m_pattern.isEmpty())
        m_pattern.setFromUtf8("*.*");
    const std::string pattern = m_pattern.getUtf8();
    m_extensionFilter.clear();
    // The text from the last dot on becomes a second, exact test when it holds no wildcard: *.txt
    // gives .txt, while *.* and *.t?t give no filter.
    const size_t dot = pattern.find_last_of('.');
    if (dot != std::string::npos && pattern.find_first_of("*?", dot) == std::string::npos)
        m_extensionFilter.setFromUtf8(pattern.substr(dot).c_str());
    // Read again at each scan, since the process may have changed directory after construction.
    if (!m_baseDirSet)
        FileSys::getCurrentDir(m_baseDir);
    return addDirNonRecursive(maxCount, include, exclude, excludedDirs, pm, log);
}

// A candidate that a filter turned away still counts, so maxCount bounds the entries looked at.
// With maxCount 3 the third candidate ends the scan with ok true; 0 or less sets no limit. A false
// from checkAddFile ends it with ok false.
bool _zdFileList2::takeCandidate(XString &dir, _zdFindFile &entry, int32_t maxCount, int32_t &counter,
                                 ExtPtrArray *include, ExtPtrArray *exclude, ExtPtrArray *excludedDirs,
                                 ProgressMonitor *pm, LogBase &log, bool &ok)
{
    if (!checkAddFile(dir, entry, include, exclude, excludedDirs, pm, log)) {
        if (pm && progressIsAborted(pm, log))
            log.logError("Aborted by application callback.");
        ok = false;
        return false;
    }
    ++counter;
    if (maxCount > 0 && counter >= maxCount) {
        ok = true;
        return false;
    }
    return true;
}

bool _zdFileList2::addDirNonRecursive(int32_t maxCount, ExtPtrArray *include, ExtPtrArray *exclude,
                                      ExtPtrArray *excludedDirs, ProgressMonitor *pm, LogBase &log)
{
    LogContextExitor ctx(log, "addDirNonRecursive");
    // First in, first out makes the walk breadth-first. With m_recurse set a directory gets two
    // searches: one with the pattern for the wanted kind, one with * for sub-directories, because
    // a pattern like *.txt would hide directories named otherwise.
    std::deque<std::string> queue{m_baseDir.getUtf8()};
    int32_t counter = 0;
    bool ok = true;
    LogNull quiet;
    const std::string pattern = m_pattern.getUtf8();
    while (!queue.empty()) {
        XString dir(queue.front().c_str());
        queue.pop_front();
        const std::string d = dir.getUtf8();

        _zdFindFile search;
        XString spec(specFor(d, pattern).c_str());
        // No first hit is not an error here, since a directory may hold nothing that fits.
        if (search.findFirst(spec, quiet)) {
            bool more = true, matched = true;
            for (bool first = true; more; first = false) {
                if (!first && !(more = search.findNext(matched, quiet)))
                    break;
                const bool wantedKind = search.isDirectory() == m_directoryMode;
                if (wantedKind && (first || search.isDirectory() || matched)
                    && !takeCandidate(dir, search, maxCount, counter, include, exclude, excludedDirs, pm, log, ok))
                    return ok;
            }
        }
        search.close();
        if (!m_recurse)
            continue;

        XString subSpec(specFor(d, "*").c_str());
        if (!search.findFirst(subSpec, quiet)) {
            // An empty result is normal and the walk goes on; another error ends the whole scan,
            // and what was recorded so far stays in the list.
            if (search.lastError() == win32::ERROR_NO_MORE_FILES_CODE)
                continue;
            log.logError("FindFirst on sub-directory failed.");
            log.logData("dir", subSpec.getUtf8());
            log.logData("winError", win32::win32ErrorText(search.lastError()));
            return false;
        }
        bool matched = true;
        do {
            // In this loop continue goes to findNext, so skipped entries still move the search on.
            if (!search.isDirectory())
                continue;
            const std::string name = search.currentName();
            XString xname(name.c_str());
            if (name == "." || name == ".." || isExcludedDir(excludedDirs, xname, log))
                continue;
            // The filters decide about recording only. With pattern *.txt a directory named sub is
            // not recorded, yet true comes back and sub is queued; excludedDirs and the link test
            // are what keep a directory out of the queue.
            if (!takeCandidate(dir, search, maxCount, counter, include, exclude, excludedDirs, pm, log, ok))
                return ok;
            // A link to a directory is recorded but never entered.
            if (!search.isLink())
                queue.push_back(_zdFilePath::joined(d, name));
        } while (search.findNext(matched, quiet));
    }
    return ok;
}

// True means that the scan may go on, whether the entry was stored or filtered out; false means an
// abort or no memory for the node. The tests run before the allocation, and a stored node goes to
// the tail, so the list keeps the order of discovery.
bool _zdFileList2::checkAddFile(XString &dir, _zdFindFile &entry, ExtPtrArray *include, ExtPtrArray *exclude,
                                ExtPtrArray *, ProgressMonitor *pm, LogBase &log)
{
    if (pm && progressAbortCheck(pm, log))
        return false;
    const std::string name = entry.currentName();
    if (include && include->getSize() > 0 && !matchesAny(include, name))
        return true;
    if (exclude && exclude->getSize() > 0 && matchesAny(exclude, name))
        return true;
    if (name == "." || name == "..")
        return true;
    if (!m_extensionFilter.isEmpty()) {
        const size_t dot = name.find_last_of('.');
        if (dot == std::string::npos || !equalsNoCase(name.substr(dot), m_extensionFilter.getUtf8()))
            return true;
    }
    const uint32_t attr = entry.getAttributes();
    // Bit 0x20 is demanded of files only, so directories pass with m_archiveOnly set. Entries with
    // 0x1000 are left out whatever the settings.
    if (((attr & 0x02) && !m_includeHidden) || ((attr & 0x04) && !m_includeSystem)
        || (!(attr & 0x10) && m_archiveOnly && !(attr & 0x20)) || (attr & 0x1000))
        return true;

    WindowsFile *f = new (std::nothrow) WindowsFile();
    if (!f)
        return false;
    f->m_name.setFromUtf8(name.c_str());
    const std::string full = _zdFilePath::placedInDirectory(dir.getUtf8(), name);
    f->m_fullPath.setFromUtf8(full.c_str());
    const std::string_view base(m_baseDir.getUtf8());
    std::string_view rel(full);
    // With base C:\data, the full path C:\data\sub\a.txt becomes sub\a.txt. Without setBaseDir the
    // relative path stays the full path.
    if (m_baseDirSet && !base.empty() && rel.substr(0, base.size()) == base) {
        rel.remove_prefix(base.size());
        if (!rel.empty() && rel[0] == '\\')
            rel.remove_prefix(1);
    }
    f->m_relativePath.setFromUtf8(std::string(rel).c_str());
    f->m_attributes = attr;
    entry.getCreateTime(f->m_creationTime);
    entry.getLastModTime(f->m_lastModTime);
    f->m_size = entry.getFileSize64();
    f->m_fullPath.minimizeMemoryUsage();
    f->m_name.minimizeMemoryUsage();
    f->m_relativePath.minimizeMemoryUsage();
    if (m_tail)
        m_tail->m_next = f;
    else
        m_head = f;
    m_tail = f;
    return true;
}

// Compares the last component without regard to ASCII case and without wildcards, so a/Temp is
// excluded by temp. The items must be XString objects, unlike the StringBuffer patterns of include
// and exclude.
bool _zdFileList2::isExcludedDir(ExtPtrArray *excludedDirs, XString &name, LogBase &)
{
    if (!excludedDirs || excludedDirs->getSize() == 0)
        return false;
    std::string last = name.getUtf8();
    const size_t slash = last.find_last_of("/\\");
    if (slash != std::string::npos)
        last = last.substr(slash + 1);
    for (int32_t i = 0; i < excludedDirs->getSize(); ++i) {
        XString *item = static_cast<XString *>(excludedDirs->elementAt(i));
        if (item && equalsNoCase(last, item->getUtf8()))
            return true;
    }
    return false;
}

void _zdFileList2::clearFiles()
{
    while (m_head) {
        WindowsFile *next = m_head->m_next;
        delete m_head;
        m_head = next;
    }
    // The cursor may have pointed into the deleted nodes, so it is cleared too.
    m_head = m_tail = m_cursor = nullptr;
}

bool _zdFileList2::nextFile()
{
    if (m_cursor)
        m_cursor = m_cursor->m_next;
    return m_cursor != nullptr;
}

void _zdFileList2::getCurName(XString &out) { out.setFromUtf8(m_cursor ? m_cursor->m_name.getUtf8() : ""); }

void _zdFileList2::getCurRelativePath(XString &out)
{
    out.setFromUtf8(m_cursor ? m_cursor->m_relativePath.getUtf8() : "");
}

void _zdFileList2::getCurFullPath(XString &out) { out.setFromUtf8(m_cursor ? m_cursor->m_fullPath.getUtf8() : ""); }

int _zdFileList2::getCount() const
{
    int n = 0;
    for (const WindowsFile *f = m_head; f; f = f->m_next)
        ++n;
    return n;
}

// The scanner's m_recurse stays false, so only direct children are seen. The paths are appended to
// out, and the sort then covers what the caller already had in it.
bool _zdFileList2::getFilesInDirectory(XString &dir, XString &pattern, ExtPtrArray *include, ExtPtrArray *exclude,
                                       ExtPtrArray &out, LogBase &log)
{
    LogContextExitor ctx(log, "getFilesInDirectory");
    _zdFileList2 scan;
    scan.setBaseDir(dir);
    scan.setPattern(pattern);
    if (!scan.addFiles(include, exclude, nullptr, nullptr, log)) {
        log.logError("Failed to add files.");
        return false;
    }
    for (WindowsFile *f = scan.m_head; f; f = f->m_next) {
        if ((f->m_attributes & 0x10) || f->m_fullPath.isEmpty())
            continue;
        zandrel::StringBuffer *sb = zandrel::StringBuffer::createWithString(f->m_fullPath.getUtf8());
        if (!sb || !out.appendSb(sb))
            return false;
    }
    if (out.getSize() > 0)
        out.sortSb(true);
    return true;
}

bool _zdFileList2::getDirsInDirectory(XString &dir, XString &pattern, ExtPtrArray &out, LogBase &log)
{
    LogContextExitor ctx(log, "getDirsInDirectory");
    _zdFileList2 scan;
    scan.setBaseDir(dir);
    scan.setPattern(pattern);
    scan.setDirectoryMode(true);
    if (!scan.addFiles(nullptr, nullptr, nullptr, nullptr, log))
        return false;
    for (WindowsFile *f = scan.m_head; f; f = f->m_next) {
        XString &full = f->m_fullPath;
        const std::string n = f->m_name.getUtf8();
        // Links carry 0x400 and are dropped here, so a caller that descends by these paths, as
        // treeSize does, does not enter them.
        if (!(f->m_attributes & 0x10) || (f->m_attributes & 0x400) || full.isEmpty() || n == "." || n == "..")
            continue;
        zandrel::StringBuffer *sb = zandrel::StringBuffer::createWithString(full.getUtf8());
        if (!sb || !out.appendSb(sb))
            return false;
    }
    if (out.getSize() > 0)
        out.sortSb(true);
    return true;
}
