// The buffer and file forms of the gzip reader and writer, and the in-place
// un-gzip of a downloaded file.
#include <cstdio>
#include <string>

#include "compress/FileToFile.h"
#include "compress/Gzip.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/CF.h"
#include "os/fs/FileInfo.h"
#include "os/fs/FilePath.h"
#include "os/fs/FileSys.h"
#include "os/fs/OsPath.h"
#include "os/io/FileDataSource.h"
#include "os/io/IoParams.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/OutputDataBuffer.h"
#include "os/io/OutputFile.h"

using zandrel::compress::runFileToFile;

namespace {

// One rename(2) puts the decoded file in place of the original: there is no
// moment without a complete file at the path. (FileSys::moveFile never
// replaces an existing file.)
bool replaceFile(const char *fromUtf8, const char *toUtf8, LogBase &log)
{
    std::string from, to;
    // The rename is tried only when both paths convert. On failure the source file is left in
    // place for the caller to remove.
    if (toOsPathOrFail(fromUtf8, from) && toOsPathOrFail(toUtf8, to) && std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    log.logError("Failed to move temp file to destination");
    XString tmp(fromUtf8), dest(toUtf8);
    log.logData("tmpFile", tmp.getAnsi());
    log.logData("destFile", dest.getAnsi());
    return false;
}

} // namespace

bool Gzip::unGzipData(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor,
                      uint64_t maxOutput)
{
    // Cleared before the input is read, so in and out must be different buffers. Data is written
    // before a member's trailer is checked, so only the result tells whether out is good.
    out.clearData();
    MemoryDataSource source;
    source.setSourceData(in.getData(), in.getSize());
    OutputDataBuffer sink(&out);
    _zdIoParams io(monitor);
    return unGzipSource(&source, &sink, &io, log, 0, maxOutput);
}

bool Gzip::unGzipFileToData(const char *pathUtf8, DataBuffer &out, LogBase &log, ProgressMonitor *monitor,
                            uint64_t maxOutput)
{
    FileDataSource source;
    if (!source.openFileUtf8(pathUtf8, log))
        return false;
    // Cleared only once the file is open, so a path that will not open leaves the caller's old
    // content in out.
    out.clearData();
    OutputDataBuffer sink(&out);
    _zdIoParams io(monitor);
    return unGzipSource(&source, &sink, &io, log, 0, maxOutput);
}

bool Gzip::unGzipFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log, ProgressMonitor *monitor,
                      uint64_t maxOutput)
{
    // The output path is opened before the first gzip byte is checked; there is no temporary file
    // here as in inPlaceUnGzipFile.
    return runFileToFile(inPathUtf8, outPathUtf8, log,
                         [&](FileDataSource &source, OutputFile &sink) {
                             _zdIoParams io(monitor);
                             return unGzipSource(&source, &sink, &io, log, 0, maxOutput);
                         });
}

bool Gzip::inPlaceUnGzipFile(const char *pathUtf8, int64_t startIndex, LogBase &log, ProgressMonitor *monitor,
                             uint64_t maxOutput)
{
    LogContextExitor ctx(log, "inPlaceUnGzipFile");
    _zdIoParams io(monitor);
    FileDataSource source;
    if (!source.openFileUtf8(pathUtf8, log))
        return false;
    // The temporary file sits in the same directory as the original, so the final rename does not
    // have to cross file systems.
    std::string tmpPath = std::string(pathUtf8) + ".tmp";
    log.logData("ungzipTempFile", tmpPath.c_str());
    bool opened = false;
    int32_t failKind = 0;
    OutputFile sink(tmpPath.c_str(), 1, opened, failKind, log);
    if (!opened) {
        log.logError("Failed to open temp file for ungzip.");
        return false;
    }
    // From here on failures only clear this flag, so that each path reaches the closing of both
    // files and the removal of the temporary one.
    bool ok = true;
    // Copying the prefix also moves the source to the gzip data: with startIndex 200, 200 bytes go
    // to the sink unchanged and the header is read from byte 200. Zero or a negative index copies
    // nothing.
    if (startIndex > 0) {
        log.logDataInt64("gzBeginIndex", startIndex);
        if (!source.copyNBytesToOutput(sink, static_cast<uint64_t>(startIndex), io, 0, log)) {
            log.logError("Failed to copy the bytes before the gzip data.");
            ok = false;
        }
    }
    if (ok && !unGzipSource(&source, &sink, &io, log, 0, maxOutput)) {
        log.logError("Failed to unGzip output file");
        ok = false;
    }
    // Both files are closed before the rename, so that the decoded file is complete when it takes
    // over the original's name.
    sink.closeFile();
    source.closeFile();
    if (ok && replaceFile(tmpPath.c_str(), pathUtf8, log))
        return true;
    // Also reached when the rename fails; the original file is still as it was.
    FileSys::deleteFileUtf8(tmpPath.c_str(), &log);
    return false;
}

bool Gzip::fileHasGzipMagicAt(const char *pathUtf8, int64_t offset)
{
    unsigned char magic[2] = {0, 0};
    FILE *f = CF::openStdioFile(pathUtf8, "rb", nullptr);
    // The chain stops at the first failure, so a file that will not open is never read. An offset
    // at or past the end fails at the read, and each failure gives the same false as wrong bytes.
    const bool gz = f && std::fseek(f, offset, SEEK_SET) == 0 && std::fread(magic, 1, 2, f) == 2 &&
                    magic[0] == 0x1F && magic[1] == 0x8B;
    CF::closeStdioFile(f);
    return gz;
}

bool Gzip::gzipData(const DataBuffer &in, int32_t level, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    MemoryDataSource source;
    source.setSourceData(in.getData(), in.getSize());
    _zdIoParams io(monitor);
    // Neither this nor gzipSourceToData clears out first, unlike the reading side.
    return gzipSourceToData(&source, level, out, &io, log);
}

bool Gzip::gzipSourceToData(DataSource *source, int32_t level, DataBuffer &out, _zdIoParams *io, LogBase &log)
{
    OutputDataBuffer sink(&out);
    XString noName, noComment;
    DataBuffer noExtra;
    // No name, time, extra field or comment is supplied; the null time goes with includeTime being
    // false.
    return gzipSource(source, level, &sink, noName, false, nullptr, noExtra, noComment, io, log);
}

bool Gzip::gzipFile(const char *inPathUtf8, const char *outPathUtf8, ProgressMonitor *monitor, LogBase &log)
{
    zdFileInfo info;
    // A failure to read the file's details does not stop the compression; the member is then
    // written without a time. The record is declared outside the lambda because gzipSource gets a
    // pointer into it.
    bool haveTime = info.loadFileInfoUtf8(inPathUtf8, &log);
    return runFileToFile(inPathUtf8, outPathUtf8, log,
                         [&](FileDataSource &source, OutputFile &sink) {
                             XString inPath(inPathUtf8), name, noComment;
                             _zdFilePath::getFileName(inPath, name);
                             DataBuffer noExtra;
                             _zdIoParams io(monitor);
                             // The file form has no level parameter and uses 6.
                             return gzipSource(&source, 6, &sink, name, haveTime, &info.m_lastModTime, noExtra,
                                               noComment, &io, log);
                         });
}
