// Random reads from a file of any size by 64-bit offsets, without loading
// it: chunks are appended to a ZdByteData. Owns one MemoryData; no tag and no
// log, failures show only in the results.
#pragma once

#include <cstdint>

#include "api/ZdObject.h"

class MemoryData;
class ZdByteData;

class ZdBigFileAccess : public ZdObject {
public:
    ZdBigFileAccess();
    ~ZdBigFileAccess() override;

    // The path is UTF-8; a second open replaces the first. False after closeFile.
    bool openFile(const char *path);
    // Appends count bytes at offset; false (nothing appended) for a negative
    // offset, a count of 0 or less, or bytes the file does not hold.
    bool readChunk(int64_t offset, int count, ZdByteData &out);
    // 0 without a reader.
    int64_t getFileSize();
    // Drops the reader for good; true when there was one.
    bool closeFile();

private:
    MemoryData *m_impl;
};
