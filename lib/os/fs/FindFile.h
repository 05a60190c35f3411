#pragma once
// One open directory search: a directory path followed by a wildcard pattern,
// read through readdir with the Windows pattern rules and a defined order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "os/fs/DirListing.h"

class LogBase;
class UnixTime64;
class XString;

class _zdFindFile : public NonRefCountedObj {
public:
    _zdFindFile() = default;
    ~_zdFindFile() override = default;

    bool findFirst(XString &spec, LogBase &log);
    bool findNext(bool &matched, LogBase &log);
    void close();

    void getFileName(XString &out, LogBase &log) const;
    bool isDirectory() const { return getAttributes() & 0x10; }
    // A symbolic link: listed, never entered by a walk.
    bool isLink() const { return m_hasEntry && current().isLink; }
    uint32_t getAttributes() const { return m_hasEntry ? current().attributes : 0; }
    uint64_t getFileSize64() const { return m_hasEntry ? current().size : 0; }
    void getCreateTime(UnixTime64 &out) const;
    void getLastModTime(UnixTime64 &out) const;
    uint32_t lastError() const { return m_lastError; }
    bool hasEntry() const { return m_hasEntry; }
    const char *currentName() const { return m_hasEntry ? current().name.c_str() : ""; }

protected:
    bool m_iteratorMode = false;

private:
    struct Search {
        std::vector<DirEntry> entries;
        size_t index = 0;
    };
    const DirEntry &current() const { return m_search->entries[m_search->index]; }
    std::unique_ptr<Search> ffWin32OpenDir(XString &spec, LogBase &log);
    bool readNextEntry(bool &matched, LogBase &log);
    // The entries of a directory, read once per directory and object.
    bool listed(const std::string &osDir, uint32_t &osError);

    std::unique_ptr<Search> m_search;
    // The last directory read: a second search of the same directory through
    // this object (a walk's file pass, then its sub-directory pass) reuses it.
    std::string m_listedDir;
    std::vector<DirEntry> m_listing;
    zandrel::StringBuffer m_verifyPattern;
    uint32_t m_lastError = 0;
    bool m_hasEntry = false;
};

// Lists every entry of one directory.
class _zdFileIterator : public _zdFindFile {
public:
    _zdFileIterator() { m_iteratorMode = true; }
    bool openDirectory(XString &dir, LogBase &log);
    bool atEnd() const { return !hasEntry(); }
    bool next(LogBase &log);
};
