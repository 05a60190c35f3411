#pragma once
// One directory read with opendir/readdir, in a defined order ("." and ".."
// first, then the names in byte order), each entry described by lstat so that
// a symbolic link is seen as itself: it carries the reparse-point bit, and the
// directory bit only when its target is a directory.
#include <cstdint>
#include <string>
#include <vector>

struct DirEntry {
    std::string name;
    uint32_t attributes = 0;
    bool isLink = false;
    uint64_t size = 0;
    int64_t creation = 0;
    int64_t lastAccess = 0;
    int64_t lastWrite = 0;

    // A directory the walks may enter: never a link.
    bool isRealDirectory() const { return (attributes & 0x10) && !isLink; }
};

// False with the Win32 error (3 for a missing directory) when it cannot be read.
bool listDirectory(const std::string &osDir, std::vector<DirEntry> &out, uint32_t &osError);
