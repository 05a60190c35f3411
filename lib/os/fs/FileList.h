/*
 * Declares the list and its entries. A consumer sets a base directory and match patterns, calls
 * the append methods, which add to what is already there, and then reads entries by index from 0
 * to getNumEntries() - 1. getFiles and getDirs read the same base directory but fill the caller's
 * array and leave the entries alone.
 */
#pragma once
// Files and directories gathered for a consumer: each entry pairs its path on
// disk with the path under which the consumer stores it (relative to the
// directory scanned). treeSize totals the bytes below a directory.
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/XString.h"
#include "core/objects/ZandrelObject.h"

class LogBase;
class ProgressEvent;

class _zdFileObject : public ZandrelObject {
public:
    static _zdFileObject *createNewObject();

    // Set by appendDirEntry alone: an entry asked for by name, which need not exist on disk.
    // Directories found by a scan leave it false.
    bool m_explicitDirEntry = false;
    bool m_isDirectory = false;
    XString m_localPath;
    DataBuffer m_data;
    XString m_archivePath;
};

class _zdFileList : public ZandrelObject {
public:
    _zdFileList();
    ~_zdFileList() override = default;

    void getBaseDir(XString &out) { out.copyFromX(m_baseDir); }
    void setBaseDir(XString &dir) { m_baseDir.copyFromX(dir); }
    void setBaseDirUtf8(const char *dir) { m_baseDir.setFromUtf8(dir); }
    void getMustMatch(XString &out) { out.copyFromX(m_mustMatch); }
    // Semicolon-separated patterns, split again at each use. They reach appendFilesEx scans and
    // getFiles; getDirs takes no notice of them.
    void setMustMatch(XString &v) { m_mustMatch.copyFromX(v); }
    void getMustNotMatch(XString &out) { out.copyFromX(m_mustNotMatch); }
    void setMustNotMatch(XString &v) { m_mustNotMatch.copyFromX(v); }

    int getNumEntries() const { return m_entries.getSize(); }
    bool getLocalPath(int index, XString &out);
    bool getArchivePath(int index, XString &out);
    bool setArchivePath(int index, XString &path);
    bool isExplicitDirEntry(int index);
    bool isFromFileSystem(int index);
    bool getEntryData(int index, DataBuffer &out);
    bool replaceInArchivePaths(const char *find, const char *replacement);

    bool appendFile(XString &name, LogBase &log);
    bool appendDirEntry(XString &path, LogBase &log);
    int appendFilesEx(XString &pattern, bool recurse, bool saveExtraPath, bool archiveOnly, bool includeHidden,
                      bool includeSystem, LogBase &log);
    int appendFiles(XString &pattern, bool recurse, LogBase &log);
    bool getFiles(XString &pattern, ExtPtrArray &out, LogBase &log);
    bool getDirs(XString &pattern, ExtPtrArray &out, LogBase &log);
    void resolveName(XString &name, bool dirPathFlag, XString &outDir, XString &outRelDir, XString &outPattern,
                     XString &outFullPath, bool &isDirectory, bool &isFile, LogBase &log);

    // Totals below a directory (depth first, never into a link); aborted through
    // the event's poll at heartbeat time.
    static bool treeSize(XString &dir, bool recurse, ExtPtrArray *include, ExtPtrArray *exclude, uint64_t &totalBytes,
                         int &fileCount, int &dirCount, ProgressEvent *event, uint32_t heartbeatMs, bool &aborted,
                         LogBase &log);

private:
    // The cast inside relies on addEntry being the one method that fills m_entries.
    _zdFileObject *entryAt(int index) const;
    bool addEntry(const char *local, const char *archive, bool isDir, bool isExplicit);
    void splitPatterns(XString &patterns, ExtPtrArray &out);

    // Starts as "."; relative names in resolveName are joined to it, while absolute ones bypass
    // it.
    XString m_baseDir;
    // Owns its items, as set in the constructor.
    ExtPtrArray m_entries;
    XString m_mustMatch;
    XString m_mustNotMatch;
};
