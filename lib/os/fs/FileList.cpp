/*
 * Builds a list of disk paths paired with archive paths, and adds up the bytes under a directory.
 * appendFile and appendFilesEx first let resolveName turn a name into a full path, a directory and
 * a pattern; a name that exists becomes one entry, while in appendFilesEx a pattern goes through a
 * _zdFileList2 scan whose hits are copied in by addEntry. The match patterns are split into lists
 * at each scan. treeSize keeps its own stack of directories and reads one level at a time through
 * a private list object.
 */
#include "os/fs/FileList.h"

#include "core/log/LogBase.h"
#include "core/progress/ProgressEvent.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "os/fs/FileList2.h"
#include "os/fs/FilePath.h"
#include "os/fs/FileSys.h"
#include "os/fs/WildcardMatch.h"

#include <new>
#include <string>
#include <vector>

namespace {

// Gives treeSize one spelling for directories: outer blanks removed, backslashes turned into
// slashes and a slash at the end. " C:\data " becomes "C:/data/", and an existing final slash is
// not doubled.
std::string trimmedSlashed(const char *s)
{
    std::string t = s ? s : "";
    const size_t a = t.find_first_not_of(" \t\r\n"), b = t.find_last_not_of(" \t\r\n");
    t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    for (char &c : t)
        if (c == '\\')
            c = '/';
    if (t.empty() || t.back() != '/')
        t += '/';
    return t;
}

// A missing or empty list filters nothing, and exclude wins over include. With include *.txt and
// exclude tmp*, a.txt passes, tmp1.txt is dropped by the second test and a.log by the first. Empty
// patterns are skipped and match no name.
bool passesPatterns(const std::string &name, ExtPtrArray *include, ExtPtrArray *exclude)
{
    auto any = [&](ExtPtrArray *list) {
        for (int32_t i = 0; i < list->getSize(); ++i) {
            const zandrel::StringBuffer *p = list->sbAt(i);
            if (p && !p->isEmpty() && starWildcardMatch(name, p->getString()))
                return true;
        }
        return false;
    };
    if (include && include->getSize() > 0 && !any(include))
        return false;
    return !(exclude && exclude->getSize() > 0 && any(exclude));
}

// The sink's poll decides at each beat; a wrapped tick count restarts the beat.
bool heartbeatAborts(ProgressEvent *event, uint32_t heartbeatMs, uint32_t &lastBeat)
{
    if (!event || heartbeatMs == 0)
        return false;
    const uint32_t now = PsdkWin32::tickCount();
    // The subtraction below is unsigned, so a tick count that fell back below lastBeat would give
    // a huge interval and poll at once. With lastBeat 1000 and heartbeatMs 100, a call at 1100 is
    // still quiet and one at 1101 polls.
    if (now <= lastBeat) {
        lastBeat = now;
        return false;
    }
    if (now - lastBeat <= heartbeatMs)
        return false;
    bool abort = false;
    event->pollAbort(&abort);
    if (abort)
        return true;
    lastBeat = now;
    return false;
}

} // namespace

_zdFileObject *_zdFileObject::createNewObject() { return new (std::nothrow) _zdFileObject(); }

_zdFileList::_zdFileList()
{
    m_baseDir.setFromUtf8(".");
    m_entries.setOwnsItems(true);
}

_zdFileObject *_zdFileList::entryAt(int index) const { return static_cast<_zdFileObject *>(m_entries.elementAt(index)); }

bool _zdFileList::getLocalPath(int index, XString &out)
{
    _zdFileObject *e = entryAt(index);
    return e && out.copyFromX(e->m_localPath);
}

bool _zdFileList::getArchivePath(int index, XString &out)
{
    _zdFileObject *e = entryAt(index);
    return e && out.copyFromX(e->m_archivePath);
}

bool _zdFileList::setArchivePath(int index, XString &path)
{
    _zdFileObject *e = entryAt(index);
    return e && e->m_archivePath.copyFromX(path);
}

bool _zdFileList::isExplicitDirEntry(int index)
{
    _zdFileObject *e = entryAt(index);
    return e && e->m_explicitDirEntry;
}

bool _zdFileList::isFromFileSystem(int index)
{
    _zdFileObject *e = entryAt(index);
    // False for an index without an entry too, so this is not simply the opposite of
    // isExplicitDirEntry.
    return e && !e->m_explicitDirEntry;
}

bool _zdFileList::getEntryData(int index, DataBuffer &out)
{
    _zdFileObject *e = entryAt(index);
    return e && out.appendDb(e->m_data);
}

bool _zdFileList::replaceInArchivePaths(const char *find, const char *replacement)
{
    const std::string f = find ? find : "", r = replacement ? replacement : "";
    for (int i = 0; i < m_entries.getSize() && !f.empty(); ++i) {
        std::string p = entryAt(i)->m_archivePath.getUtf8();
        // The search resumes behind the inserted text, so a replacement that contains the search
        // text cannot loop: a to aa turns a/b into aa/b and goes on at position 2. An empty search
        // text, which would match everywhere, is kept out by the loop condition above.
        for (size_t pos = 0; (pos = p.find(f, pos)) != std::string::npos; pos += r.size())
            p.replace(pos, f.size(), r);
        entryAt(i)->m_archivePath.setFromUtf8(p.c_str());
    }
    return true;
}

bool _zdFileList::addEntry(const char *local, const char *archive, bool isDir, bool isExplicit)
{
    _zdFileObject *e = _zdFileObject::createNewObject();
    if (!e)
        return false;
    e->m_localPath.setFromUtf8(local);
    e->m_archivePath.setFromUtf8(archive);
    e->m_isDirectory = isDir;
    e->m_explicitDirEntry = isExplicit;
    return m_entries.appendObject(e);
}

// ';' separates, except inside double quotes or after a backslash; both stay in the part.
void _zdFileList::splitPatterns(XString &patterns, ExtPtrArray &out)
{
    out.setOwnsItems(true);
    const std::string text = patterns.getUtf8();
    if (text.empty())
        return;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash takes the next character along unexamined, so neither an escaped quote nor
        // an escaped semicolon has an effect. The text a;"b;c";d\;e gives three parts: a, "b;c"
        // and d\;e.
        if (c == '\\' && i + 1 < text.size()) {
            cur += c;
            cur += text[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            out.appendNewSb(cur.c_str());
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last part has no separator behind it. Text ending in a semicolon leaves an empty part
    // here, which the matchers skip.
    out.appendNewSb(cur.c_str());
}

void _zdFileList::resolveName(XString &name, bool dirPathFlag, XString &outDir, XString &outRelDir,
                              XString &outPattern, XString &outFullPath, bool &isDirectory, bool &isFile, LogBase &log)
{
    outDir.clear();
    outRelDir.clear();
    outPattern.clear();
    outFullPath.clear();
    isDirectory = isFile = false;
    const std::string n = name.getUtf8();
    const bool absolute = _zdFilePath::isAbsolutePath(n.c_str());
    const std::string base = m_baseDir.getUtf8();
    const std::string full =
        _zdFilePath::fullPath(absolute || base.empty() ? n : _zdFilePath::joined(base, n));
    outFullPath.setFromUtf8(full.c_str());
    // Names with * or ? are patterns and are not looked up on disk, so both flags stay false for
    // them.
    if (n.find_first_of("*?") == std::string::npos) {
        bool couldNotCheck = false;
        if (FileSys::isDirectory(outFullPath, couldNotCheck, nullptr)) {
            isDirectory = true;
            outDir.setFromUtf8(full.c_str());
            if (dirPathFlag)
                outRelDir.setFromUtf8(_zdFilePath::withoutRoot(full).c_str());
            outPattern.setFromUtf8("*");
            return;
        }
        if (FileSys::fileExistsUtf8(full.c_str(), nullptr)) {
            log.logData("fileExists", full.c_str());
            isFile = true;
        }
    }
    const std::string last = _zdFilePath::fileName(n);
    outPattern.setFromUtf8(last.c_str());
    // Cuts the last component off the full path and keeps the separator before it. The size test
    // keeps the unsigned subtraction from wrapping.
    outDir.setFromUtf8(full.substr(0, full.size() >= _zdFilePath::fileName(full).size()
                                              ? full.size() - _zdFilePath::fileName(full).size()
                                              : 0)
                           .c_str());
    if (!absolute && n.size() >= last.size())
        outRelDir.setFromUtf8(n.substr(0, n.size() - last.size()).c_str());
}

bool _zdFileList::appendFile(XString &name, LogBase &log)
{
    LogContextExitor ctx(log, "fileList_appendFile");
    log.logDataXString("FileOrDirName", name);
    XString dir, rel, pattern, full;
    bool isDir = false, isFile = false;
    resolveName(name, false, dir, rel, pattern, full, isDir, isFile, log);
    if (isFile) {
        XString fileName(_zdFilePath::fileName(full.getUtf8()).c_str());
        const std::string archive = _zdFilePath::placedInDirectory(rel.getUtf8(), fileName.getUtf8());
        addEntry(full.getUtf8(), archive.c_str(), false, false);
        return true;
    }
    if (isDir) {
        // A directory is recorded by itself with an empty archive path; its contents are not
        // listed.
        addEntry(full.getUtf8(), "", true, false);
        return true;
    }
    log.logError("File or directory not found");
    return false;
}

bool _zdFileList::appendDirEntry(XString &path, LogBase &log)
{
    LogContextExitor ctx(log, "appendDirEntry");
    log.logDataXString("path", path);
    // The path is not looked up on disk. The full path is kept as the local one and the caller's
    // spelling as the archive path, and the explicit mark makes isFromFileSystem false.
    addEntry(_zdFilePath::fullPath(path.getUtf8()).c_str(), path.getUtf8(), true, true);
    return true;
}

int _zdFileList::appendFilesEx(XString &pattern, bool recurse, bool saveExtraPath, bool archiveOnly,
                               bool includeHidden, bool includeSystem, LogBase &log)
{
    LogContextExitor ctx(log, "appendFilesEx");
    log.logDataXString("FilePattern", pattern);
    log.logDataLong("Recurse", recurse);
    log.logDataLong("SaveExtraPath", saveExtraPath);
    log.logDataLong("ArchiveOnly", archiveOnly);
    log.logDataLong("IncludeHidden", includeHidden);
    log.logDataLong("IncludeSystem", includeSystem);
    XString dir, rel, namePattern, full;
    bool isDir = false, isFile = false;
    resolveName(pattern, false, dir, rel, namePattern, full, isDir, isFile, log);
    // One existing file or directory is a single entry, so recurse, the attribute options and the
    // match patterns bear on the scan below only.
    if (isFile) {
        const std::string archive = _zdFilePath::placedInDirectory(rel.getUtf8(), full.getUtf8());
        addEntry(full.getUtf8(), archive.c_str(), false, false);
        return 1;
    }
    if (isDir) {
        addEntry(full.getUtf8(), "", true, false);
        return 1;
    }
    _zdFileList2 scan;
    scan.setArchiveOnly(archiveOnly);
    scan.setIncludeHidden(includeHidden);
    scan.setIncludeSystem(includeSystem);
    scan.setRecurse(recurse);
    // The scan's relative paths start at this directory, and they become the archive paths of the
    // entries.
    scan.setBaseDir(dir);
    scan.setPattern(namePattern);
    ExtPtrArray include, exclude;
    splitPatterns(m_mustMatch, include);
    splitPatterns(m_mustNotMatch, exclude);
    if (!scan.addFiles(&include, &exclude, nullptr, nullptr, log)) {
        log.logError("Failed to add files, source directory may not exist.");
        return 0;
    }
    int added = 0;
    for (const WindowsFile *f = scan.head(); f; f = f->m_next, ++added) {
        WindowsFile *w = const_cast<WindowsFile *>(f);
        addEntry(w->m_fullPath.getUtf8(), w->m_relativePath.getUtf8(), (w->m_attributes & 0x10) != 0, false);
    }
    return added;
}

int _zdFileList::appendFiles(XString &pattern, bool recurse, LogBase &log)
{
    return appendFilesEx(pattern, recurse, false, false, true, true, log);
}

bool _zdFileList::getFiles(XString &pattern, ExtPtrArray &out, LogBase &log)
{
    ExtPtrArray include, exclude;
    splitPatterns(m_mustMatch, include);
    splitPatterns(m_mustNotMatch, exclude);
    return _zdFileList2::getFilesInDirectory(m_baseDir, pattern, &include, &exclude, out, log);
}

bool _zdFileList::getDirs(XString &pattern, ExtPtrArray &out, LogBase &log)
{
    return _zdFileList2::getDirsInDirectory(m_baseDir, pattern, out, log);
}

bool _zdFileList::treeSize(XString &dir, bool recurse, ExtPtrArray *include, ExtPtrArray *exclude,
                           uint64_t &totalBytes, int &fileCount, int &dirCount, ProgressEvent *event,
                           uint32_t heartbeatMs, bool &aborted, LogBase &log)
{
    LogContextExitor ctx(log, "treeSize");
    const uint32_t start = PsdkWin32::tickCount();
    aborted = false;
    totalBytes = 0;
    fileCount = dirCount = 0;
    std::vector<std::string> stack{trimmedSlashed(dir.getUtf8())};
    // This list has no match patterns of its own; include and exclude are applied in the loop
    // below instead, and to the bytes alone.
    _zdFileList lister;
    XString star("*");
    uint32_t lastBeat = PsdkWin32::tickCount();
    while (!stack.empty()) {
        if (heartbeatAborts(event, heartbeatMs, lastBeat)) {
            aborted = true;
            return false;
        }
        lister.setBaseDirUtf8(stack.back().c_str());
        stack.pop_back();
        ExtPtrArray files;
        files.setOwnsItems(true);
        if (lister.getFiles(star, files, log)) {
            // The count is taken before the patterns: with ten files of which three pass,
            // fileCount grows by 10 and totalBytes by three sizes.
            fileCount += files.getSize();
            for (int32_t i = 0; i < files.getSize(); ++i) {
                const std::string path = files.sbAt(i)->getString();
                if (!passesPatterns(_zdFilePath::fileName(path), include, exclude))
                    continue;
                bool ok = false;
                const int64_t size = FileSys::fileSizeUtf8(path.c_str(), nullptr, ok);
                if (ok)
                    totalBytes += uint64_t(size);
            }
        }
        // Polled again because sizing a large directory may have taken longer than a beat. An
        // abort leaves the totals at what was counted so far.
        if (heartbeatAborts(event, heartbeatMs, lastBeat)) {
            aborted = true;
            return false;
        }
        if (!recurse)
            continue;
        ExtPtrArray dirs;
        dirs.setOwnsItems(true);
        if (lister.getDirs(star, dirs, log)) {
            // Without recurse this is not reached and dirCount stays 0. getDirs leaves links out,
            // which keeps the walk free of cycles through them.
            dirCount += dirs.getSize();
            for (int32_t i = 0; i < dirs.getSize(); ++i)
                stack.push_back(trimmedSlashed(dirs.sbAt(i)->getString()));
        }
    }
    log.logElapsedMs("treeSize", start);
    return true;
}
