// The CRC-32 of a whole file, read through a file source into a sink that
// keeps nothing.
#include "os/checksum/ZipCRC.h"
#include "core/log/LogBase.h"
#include "os/io/FileDataSource.h"
#include "os/io/OutputNull.h"

uint32_t ZipCRC::fileCRC(XString &path)
{
    LogNull log;
    return fileCRC(path, nullptr, log);
}

uint32_t ZipCRC::fileCRC(XString &path, ProgressMonitor *monitor, LogBase &log)
{
    LogContextExitor ctx(log, "fileCRC");
    FileDataSource source;
    if (!source.openFile(path, log))
        return 0;
    source.m_computeCrc = true;
    source.m_consumeProgress = monitor != nullptr;
    OutputNull sink;
    uint64_t copied = 0;
    bool ok = source.copyToOutputWithMonitor(sink, copied, monitor, log);
    uint32_t crc = ok ? source.getCrc() : 0;
    source.closeFile();
    return crc;
}
