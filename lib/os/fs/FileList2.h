/*
 * Declares the scanner and the node it stores. Set the pattern, base directory and options first,
 * then call addFiles or addFilesMax; a further scan adds to the same list until clearFiles. Read
 * the results from head() or through the cursor, which starts out null, so resetCursor comes
 * before hasCurrent and the getCur methods. The static helpers build a scanner of their own and
 * need no such setup.
 */
#pragma once
// The pattern-driven scanner: walks a directory, and optionally its subtree
// breadth-first (never into a symbolic link), and records the entries that pass
// its filters in a list with a cursor.
#include <cstdint>

#include "core/strings/XString.h"
#include "core/objects/ZandrelObject.h"
#include "os/time/UnixTime64.h"

class ExtPtrArray;
class LogBase;
class ProgressMonitor;
class _zdFindFile;

class WindowsFile : public NonRefCountedObj {
public:
    XString m_fullPath;
    XString m_name;
    XString m_relativePath;
    uint32_t m_attributes = 0;
    UnixTime64 m_creationTime;
    UnixTime64 m_lastModTime;
    uint64_t m_size = 0;
    // The scanner links and deletes the nodes; a node pointer is valid until clearFiles or the
    // scanner's end.
    WindowsFile *m_next = nullptr;
};

class _zdFileList2 {
public:
    _zdFileList2();
    virtual ~_zdFileList2() { clearFiles(); }
    // A copy would share the nodes, and both destructors would delete them.
    _zdFileList2(const _zdFileList2 &) = delete;
    _zdFileList2 &operator=(const _zdFileList2 &) = delete;

    void setRecurse(bool v) { m_recurse = v; }
    void setArchiveOnly(bool v) { m_archiveOnly = v; }
    void setIncludeHidden(bool v) { m_includeHidden = v; }
    void setIncludeSystem(bool v) { m_includeSystem = v; }
    // Decides which kind the pattern search records: true for directories, false for the rest. The
    // recursive search for sub-directories does not look at it.
    void setDirectoryMode(bool v) { m_directoryMode = v; }
    void setPattern(XString &pattern) { m_pattern.copyFromX(pattern); }
    void setPatternUtf8(const char *pattern) { m_pattern.setFromUtf8(pattern); }
    void setBaseDir(XString &dir);
    const char *getPatternUtf8() { return m_pattern.getUtf8(); }

    bool addFiles(ExtPtrArray *include, ExtPtrArray *exclude, ExtPtrArray *excludedDirs, ProgressMonitor *pm,
                  LogBase &log);
    bool addFilesMax(int32_t maxCount, ExtPtrArray *include, ExtPtrArray *exclude, ExtPtrArray *excludedDirs,
                     ProgressMonitor *pm, LogBase &log);
    bool addDirNonRecursive(int32_t maxCount, ExtPtrArray *include, ExtPtrArray *exclude, ExtPtrArray *excludedDirs,
                            ProgressMonitor *pm, LogBase &log);
    bool checkAddFile(XString &dir, _zdFindFile &entry, ExtPtrArray *include, ExtPtrArray *exclude,
                      ExtPtrArray *excludedDirs, ProgressMonitor *pm, LogBase &log);
    static bool isExcludedDir(ExtPtrArray *excludedDirs, XString &name, LogBase &log);

    void clearFiles();
    // Needed after a scan too, because scanning does not move the cursor.
    void resetCursor() { m_cursor = m_head; }
    bool hasCurrent() const { return m_cursor != nullptr; }
    bool nextFile();
    void getCurName(XString &out);
    void getCurRelativePath(XString &out);
    void getCurFullPath(XString &out);
    bool curIsDirectory() const { return m_cursor && (m_cursor->m_attributes & 0x10); }
    uint64_t getCurFileSize() const { return m_cursor ? m_cursor->m_size : 0; }
    int getCount() const;
    const WindowsFile *head() const { return m_head; }

    // The direct children of one directory as sorted full paths: files (through the
    // include and exclude patterns) or real sub-directories (no links).
    static bool getFilesInDirectory(XString &dir, XString &pattern, ExtPtrArray *include, ExtPtrArray *exclude,
                                    ExtPtrArray &out, LogBase &log);
    static bool getDirsInDirectory(XString &dir, XString &pattern, ExtPtrArray &out, LogBase &log);

private:
    // Counts a candidate; false ends the scan (result in ok).
    bool takeCandidate(XString &dir, _zdFindFile &entry, int32_t maxCount, int32_t &counter, ExtPtrArray *include,
                       ExtPtrArray *exclude, ExtPtrArray *excludedDirs, ProgressMonitor *pm, LogBase &log, bool &ok);

    // False makes each scan start in the current directory and leaves relative paths equal to full
    // ones.
    bool m_baseDirSet = false;
    bool m_recurse = false;
    bool m_archiveOnly = false;
    bool m_includeHidden = true;
    bool m_includeSystem = true;
    XString m_pattern;
    XString m_baseDir;
    bool m_directoryMode = false;
    // Derived from m_pattern at the start of addFilesMax; empty means no extension test.
    XString m_extensionFilter;
    WindowsFile *m_cursor = nullptr;
    WindowsFile *m_head = nullptr;
    // Last node, for appending without a walk; null together with m_head.
    WindowsFile *m_tail = nullptr;
};
