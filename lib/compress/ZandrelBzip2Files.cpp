// The file forms of the bzip2 engine.
#include "compress/ZandrelBzip2.h"
#include "core/LogBase.h"
#include "os/io/FileDataSource.h"
#include "os/io/OutputFile.h"

bool ZandrelBzip2::compressFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log,
                                ProgressMonitor *monitor)
{
    FileDataSource source;
    if (!source.openFileUtf8(inPathUtf8, log))
        return false;
    bool opened = false;
    int32_t failKind = 0;
    OutputFile sink(outPathUtf8, 1, opened, failKind, log);
    return opened && compressSource(&source, &sink, log, monitor);
}

bool ZandrelBzip2::decompressFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log,
                                  ProgressMonitor *monitor)
{
    FileDataSource source;
    if (!source.openFileUtf8(inPathUtf8, log))
        return false;
    bool opened = false;
    int32_t failKind = 0;
    OutputFile sink(outPathUtf8, 1, opened, failKind, log);
    return opened && decompressSource(&source, &sink, log, monitor);
}
