#pragma once
// The library's static file-system operations. Paths are Windows-form text
// ('/' and '\' both accepted), translated to POSIX only at the system call.
//
// Open failures come with a kind: 1 access denied or in use, 2 path not found,
// 3 any other error, 0 no OS failure.
#include <cstdint>

namespace zandrel { class StringBuffer; }
class DataBuffer;
class LogBase;
class ProgressMonitor;
class UnixTime64;
class XString;
class ZandrelHandle;

class FileSys {
public:
    virtual ~FileSys() = default;

    // --- Opening (the caller owns the new holder) ---
    static ZandrelHandle *openFileWin32(XString &path, bool read, bool write, bool exclusive, bool hidden,
                                        bool append, bool sanitize, int32_t &failKind, LogBase &log);
    static ZandrelHandle *openForReadWin32(XString &path, bool sanitize, int32_t &failKind, LogBase *log);
    static ZandrelHandle *openForWriteWin32(XString &path, bool sanitize, int32_t &failKind, LogBase *log);
    static ZandrelHandle *openHiddenForWriteWin32(XString &path, bool sanitize, int32_t &failKind, LogBase *log);
    static ZandrelHandle *openForReadWriteWin32(XString &path, bool exclusive, bool sanitize, int32_t &failKind,
                                                LogBase *log);
    static ZandrelHandle *openForAppendWin32(XString &path, bool sanitize, int32_t &failKind, LogBase *log);
    static ZandrelHandle *openDirForReadWin32(XString &path, int32_t &failKind, LogBase *log);
    static ZandrelHandle *openDirForReadWriteWin32(XString &path, int32_t &failKind, LogBase *log);

    static bool openForReadIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log);
    static bool openForWriteIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log);
    static bool openHiddenForWriteIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log);
    static bool openForReadWriteIntoHandle(ZandrelHandle &h, XString &path, bool exclusive, int32_t &failKind,
                                           LogBase *log);
    static bool openForAppendIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log);
    static bool openDirForReadIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log);
    static bool openDirForReadWriteIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log);

    // --- Attributes and existence ---
    static bool GetAttributes(XString &path, uint32_t &attributes, uint32_t &osError, LogBase *log);
    static bool isDirectory(XString &path, bool &couldNotCheck, LogBase *log);
    // A path that cannot be checked counts as existing (couldNotCheck set).
    static bool fileExists(XString &path, bool &couldNotCheck, LogBase *log);
    static bool fileExistsUtf8(const char *path, LogBase *log);
    static bool setAttributes(XString &path, uint32_t attributes);
    static bool setAttributesUtf8(const char *path, uint32_t attributes);
    static uint32_t getAttributesUtf8(const char *path);
    static uint32_t getUnixPermissions(XString &path, bool &success);
    static bool setPermissionsUtf8(const char *path, uint32_t mode);
    static bool canOpenForRead(XString &path, LogBase *log);

    // --- Sizes and times of named files ---
    static uint32_t fileSize32(XString &path, LogBase *log, bool &success);
    static uint32_t fileSize32Utf8(const char *path, LogBase *log, bool &success);
    static int64_t fileSize64(XString &path, LogBase *log, bool &success);
    static int64_t fileSizeUtf8(const char *path, LogBase *log, bool &success);
    static ZandrelHandle *openForTimeQuery(XString &path, LogBase *log);
    static bool getCreateTime(XString &path, UnixTime64 &out, LogBase *log);
    static bool getLastModTime(XString &path, UnixTime64 &out, LogBase *log);
    static uint32_t getLastModUnixTime(XString &path, LogBase *log);
    // True only when the times were set.
    static bool setFileTime(XString &path, const UnixTime64 &t, LogBase *log);
    static bool setFileTimes(XString &path, const UnixTime64 &creation, const UnixTime64 &lastAccess,
                             const UnixTime64 &lastWrite, LogBase *log);

    // --- Whole files and copies between handles ---
    static bool writeEntireFile(XString &path, const void *data, uint32_t size, LogBase *log);
    static bool writeEntireFileUtf8(const char *path, const void *data, uint32_t size, LogBase *log);
    static bool writeDataBufferUtf8(const char *path, const DataBuffer &db, LogBase *log);
    static bool appendToFile(XString &path, const void *data, uint32_t size, LogBase *log);
    static bool writeFileWithHeader(XString &path, const void *header, uint32_t headerSize, const void *data,
                                    uint32_t dataSize, LogBase *log);
    static bool writeBuffer(ZandrelHandle &h, const void *data, uint32_t size, LogBase *log);
    static bool writeToOpenHandle(ZandrelHandle &h, const void *data, uint32_t size, LogBase *log);
    static bool readIntoDataBuffer(ZandrelHandle &h, uint32_t size, DataBuffer &out, LogBase *log);
    // Copies exactly count bytes; a source that ends first is a failure.
    static bool copyHandleData(ZandrelHandle &src, ZandrelHandle &dst, int64_t count, bool checkAbort,
                               ProgressMonitor *pm, LogBase *log);
    static bool copyFileRangeToHandle(XString &path, int64_t offset, int64_t count, ZandrelHandle &dst,
                                      bool checkAbort, ProgressMonitor *pm, LogBase *log);

    // --- Moving, copying and deleting ---
    // Never replaces an existing destination.
    static bool moveFile(XString &src, XString &dst, LogBase *log);
    static bool moveFileUtf8(const char *src, const char *dst, LogBase *log);
    static bool copyFile(XString &src, XString &dst, bool failIfExists);
    // A missing file is no failure.
    static bool deleteFile(XString &path, LogBase *log);
    static bool deleteFileUtf8(const char *path, LogBase *log);
    // Removes a tree; a symbolic link inside it is removed itself, never followed.
    static bool deleteDirectoryTree(const char *path, LogBase &log);
    static void deleteMatchingPath(const char *path, bool dryRun, LogBase &log);

    // --- Directories and special paths ---
    static bool createDirWin32(XString &path, LogBase *log);
    static bool removeDirectory(XString &path, LogBase *log);
    static bool setCurrentDir(XString &path);
    static void getCurrentDir(XString &out);
    static void getTempDir(XString &out);
    static void getExePath(XString &out);

    // --- Temporary files: created atomically, never through a link ---
    static bool getTempFilePath(XString &prefix, XString &out, LogBase &log);
    static bool getTempFilePathUtf8(const char *prefix, zandrel::StringBuffer &out, LogBase &log);
    static bool getTempFilePathIn(XString &dir, XString &prefix, XString &out, LogBase &log);
    static bool getTempFilePathInUtf8(const char *prefix, const char *dir, zandrel::StringBuffer &out, LogBase &log);
    static bool makeTempFilePath(XString &prefix, XString &dir, XString &out, LogBase &log);
    static void appendRandomChars(zandrel::StringBuffer &sb);
    static bool writeTempFile(XString &dir, XString &prefix, const void *data, uint32_t size, XString &out,
                              LogBase *log);
};
