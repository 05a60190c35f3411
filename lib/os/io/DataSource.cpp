#include "os/io/DataSource.h"

#include "core/log/LogBase.h"
#include "os/io/IoParams.h"
#include "os/io/Output.h"
#include "os/io/ProgressBridge.h"

#include <memory>
#include <new>

namespace {
std::unique_ptr<unsigned char[]> workBuffer()
{
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[DataSource::kCopyChunk]);
}
}

DataSource::~DataSource() { delete m_hashSink; }

bool DataSource::readChunk(unsigned char *, uint32_t, uint32_t &numRead, bool &eos, _zdIoParams &, uint32_t,
                           LogBase &)
{
    numRead = 0;
    eos = true;
    return true;
}

bool DataSource::_readSourceDb(DataBuffer &, bool &eos, _zdIoParams &, uint32_t, uint32_t, LogBase &)
{
    eos = true;
    return true;
}

void DataSource::setHashSink(DataSourceHashSink *sink)
{
    if (m_hashSink && m_hashSink != sink)
        delete m_hashSink;
    m_hashSink = sink;
}

void DataSource::countDelivered(const unsigned char *bytes, uint32_t n, LogBase &log)
{
    m_byteCount += n;
    if (m_computeCrc)
        m_crc.updateCrc(bytes, n);
    if (m_hashSink)
        m_hashSink->update(bytes, n, log);
}

bool DataSource::progressSaysStop(_zdIoParams &params, uint32_t n, LogBase &log)
{
    ProgressMonitor *pm = params.m_progressMonitor;
    if (!pm)
        return false;
    return m_consumeProgress ? progressConsume(pm, n, log) : progressAbortCheck(pm, log);
}

bool DataSource::readSource(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &eos,
                            _zdIoParams &params, uint32_t waitMs, LogBase &log)
{
    if (!readChunk(dest, maxCount, numRead, eos, params, waitMs, log))
        return false;
    if (numRead == 0)
        return true;
    countDelivered(dest, numRead, log);
    if (progressSaysStop(params, numRead, log)) {
        log.logError("Source read aborted by application callback.");
        return false;
    }
    return true;
}

bool DataSource::readSourceWithMonitor(unsigned char *dest, uint32_t maxCount, uint32_t &numRead,
                                       ProgressMonitor *pm, LogBase &log)
{
    _zdIoParams params(pm);
    bool eos = false;
    return readSource(dest, maxCount, numRead, eos, params, 0, log);
}

uint32_t DataSource::readSourceBytes(unsigned char *dest, uint32_t maxCount, _zdIoParams &params, uint32_t waitMs,
                                     LogBase &log)
{
    uint32_t n = 0;
    bool eos = false;
    if (!readChunk(dest, maxCount, n, eos, params, waitMs, log))
        return 0;
    countDelivered(dest, n, log);
    if (progressSaysStop(params, n, log)) {
        log.logError("Read source bytes aborted by application callback.");
        return 0;
    }
    return n;
}

uint32_t DataSource::readSourceBytesWithMonitor(unsigned char *dest, uint32_t maxCount, ProgressMonitor *pm,
                                                LogBase &log)
{
    _zdIoParams params(pm);
    return readSourceBytes(dest, maxCount, params, 0, log);
}

bool DataSource::copyToOutput(_zdOutput &out, uint64_t &numCopied, _zdIoParams &params, uint32_t waitMs,
                              LogBase &log)
{
    numCopied = 0;
    std::unique_ptr<unsigned char[]> buf = workBuffer();
    if (!buf) {
        log.logError("Failed to allocate temp buffer.");
        return false;
    }
    while (!endOfStream()) {
        uint32_t n = 0;
        bool eos = false;
        if (!readChunk(buf.get(), kCopyChunk, n, eos, params, waitMs, log)) {
            log.logError("Failed to read more from data source.");
            return false;
        }
        if (n == 0)
            continue;
        countDelivered(buf.get(), n, log);
        numCopied += n;
        if (!out.writeBytes(buf.get(), n, params, log)) {
            log.logError("Failed to write data to output.");
            return false;
        }
        if (progressSaysStop(params, n, log)) {
            log.logError("Copy-to-output aborted in application event callback.");
            return false;
        }
    }
    return true;
}

bool DataSource::copyToOutputWithMonitor(_zdOutput &out, uint64_t &numCopied, ProgressMonitor *pm, LogBase &log)
{
    _zdIoParams params(pm);
    return copyToOutput(out, numCopied, params, 0, log);
}

bool DataSource::copyNBytesToOutput(_zdOutput &out, uint64_t count, unsigned char *work, uint32_t workSize,
                                    _zdIoParams &params, uint32_t waitMs, LogBase &log)
{
    if (count == 0 || !work || workSize == 0)
        return true;
    uint64_t remaining = count;
    bool ok = true;
    while (remaining > 0 && !endOfStream()) {
        const uint32_t want = remaining < workSize ? uint32_t(remaining) : workSize;
        uint32_t n = 0;
        bool eos = false;
        if (!readChunk(work, want, n, eos, params, waitMs, log)) {
            ok = false;
            break;
        }
        if (n == 0)
            continue;
        remaining -= n;
        countDelivered(work, n, log);
        if (!out.writeBytes(work, n, params, log)) {
            log.logError("Failed to write data to output.");
            ok = false;
            break;
        }
        if (progressSaysStop(params, n, log)) {
            log.logError("Input aborted by application callback.");
            ok = false;
            break;
        }
    }
    if (remaining > 0) {
        log.logError("Data source did not contain the full amount expected.");
        return false;
    }
    return ok;
}

bool DataSource::copyNBytesToOutput(_zdOutput &out, uint64_t count, _zdIoParams &params, uint32_t waitMs,
                                    LogBase &log)
{
    std::unique_ptr<unsigned char[]> buf = workBuffer();
    if (!buf)
        return false;
    return copyNBytesToOutput(out, count, buf.get(), kCopyChunk, params, waitMs, log);
}

bool DataSource::copyNBytesToOutputWithMonitor(_zdOutput &out, uint64_t count, ProgressMonitor *pm, LogBase &log)
{
    _zdIoParams params(pm);
    return copyNBytesToOutput(out, count, params, 0, log);
}

bool DataSource::copyNBytesToOutputWithMonitor(_zdOutput &out, uint64_t count, unsigned char *work,
                                               uint32_t workSize, ProgressMonitor *pm, LogBase &log)
{
    _zdIoParams params(pm);
    return copyNBytesToOutput(out, count, work, workSize, params, 0, log);
}

bool DataSource::discardBytes(uint64_t count, _zdIoParams &params, LogBase &log)
{
    std::unique_ptr<unsigned char[]> buf = workBuffer();
    if (!buf)
        return false;
    while (count != 0 && !endOfStream()) {
        const uint32_t want = count >= kCopyChunk ? kCopyChunk : uint32_t(count);
        uint32_t n = 0;
        bool eos = false;
        if (!readChunk(buf.get(), want, n, eos, params, 0, log))
            return false;
        if (n < want)
            return endOfStream();
        count -= n;
    }
    return true;
}

bool DataSource::crc32OfRest(uint32_t &crc, uint64_t &count, ProgressMonitor *pm, LogBase &log)
{
    count = 0;
    std::unique_ptr<unsigned char[]> buf = workBuffer();
    if (!buf)
        return false;
    ZipCRC fresh;
    _zdIoParams params(pm);
    while (!endOfStream()) {
        uint32_t n = 0;
        bool eos = false;
        if (!readChunk(buf.get(), kCopyChunk, n, eos, params, 0, log))
            return false;
        if (pm && progressIsAborted(pm, log))
            return false;
        count += n;
        fresh.updateCrc(buf.get(), n);
    }
    crc = fresh.getCrc();
    return true;
}
