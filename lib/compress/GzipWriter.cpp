// Writing one gzip member: header, raw deflate data, CRC-32 and size.
#include "compress/Gzip.h"
#include "compress/ZandrelDeflate.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/io/DataSource.h"
#include "os/io/IoParams.h"
#include "os/io/Output.h"
#include "os/time/UnixTime64.h"

namespace {

// Builds a complete gzip member around a raw deflate stream. The header is assembled in memory and
// written first, then the body is compressed straight from the source to the output, and the
// trailer comes last because its CRC and size are known only once the source has been read. The
// source itself keeps the checksum and byte count during compression.
constexpr uint8_t kOsId = 11;

// The format stores no length for these strings, so the zero byte is what ends the field for a
// reader.
bool appendZeroTerminated(DataBuffer &out, XString &text)
{
    const char *ansi = text.getAnsi();
    return out.appendStr(ansi) && out.appendChar(0);
}

} // namespace

bool Gzip::writeGzipHeader(DataBuffer &out, XString &fileName, bool includeTime, UnixTime64 *time,
                           const DataBuffer &extra, XString &comment, LogBase &log)
{
    // XLEN is 16 bits: a longer extra field cannot be written whole.
    if (extra.getSize() > 0xFFFF) {
        log.logError("The gzip extra field is longer than 65535 bytes.");
        return false;
    }
    // Each bit announces an optional field, so these tests must match the ones that append the
    // fields below: a name and a comment without extra data give 0x18.
    uint8_t flags = 0;
    if (!fileName.isEmpty())
        flags |= 0x08;
    if (extra.getSize())
        flags |= 0x04;
    if (!comment.isEmpty())
        flags |= 0x10;
    const uint8_t start[4] = {0x1F, 0x8B, 0x08, flags};
    bool ok = out.append(start, 4);
    // The time field is four bytes wide either way; zero is gzip's value for no time stamp.
    if (includeTime && time) {
        ok = ok && out.appendUint32Le(time->getLow32());
    } else {
        if (log.m_verboseLogging)
            log.logInfo("Not including file last-mod time in Gzip");
        ok = ok && out.appendUint32Le(0);
    }
    const uint8_t xflOs[2] = {0, kOsId};
    ok = ok && out.append(xflOs, 2);
    // Gzip fixes this order: extra field, name, comment.
    if (extra.getSize())
        ok = ok && out.appendUint16Le(static_cast<uint16_t>(extra.getSize())) && out.appendDb(extra);
    if (!fileName.isEmpty())
        ok = ok && appendZeroTerminated(out, fileName);
    if (!comment.isEmpty())
        ok = ok && appendZeroTerminated(out, comment);
    return ok;
}

bool Gzip::writeDefaultGzipHeader(DataBuffer &out, LogBase &)
{
    const uint8_t header[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, kOsId};
    return out.append(header, 10);
}

// Gzip keeps the size modulo 2^32, so the high half is dropped: 5368709120 bytes are recorded as
// 1073741824.
bool Gzip::writeGzipTrailer(DataBuffer &out, uint32_t crc, uint32_t sizeLow, uint32_t)
{
    return out.appendUint32Le(crc) && out.appendUint32Le(sizeLow);
}

bool Gzip::deflateGzipBody(DataSource *source, int32_t level, _zdOutput *out, uint32_t *crc, int64_t *size,
                           _zdIoParams *io, LogBase &log)
{
    // The CRC covers exactly the bytes compressed here.
    source->m_computeCrc = true;
    source->m_crc.resetCrc();
    // The source's count may not start at zero, so the size is a difference: 100 before and 350
    // after give 250.
    uint64_t before = source->getByteCount();
    if (!ZandrelDeflate::deflateFromSource(false, source, out, level, false, io, 0, log))
        return false;
    *crc = source->getCrc();
    *size = static_cast<int64_t>(source->getByteCount() - before);
    return true;
}

bool Gzip::gzipSource(DataSource *source, int32_t level, _zdOutput *out, XString &fileName, bool includeTime,
                      UnixTime64 *time, const DataBuffer &extra, XString &comment, _zdIoParams *io, LogBase &log)
{
    LogContextExitor ctx(log, "gzipSource");
    _zdIoParams noParams;
    _zdIoParams &params = io ? *io : noParams;
    DataBuffer header;
    if (!writeGzipHeader(header, fileName, includeTime, time, extra, comment, log) ||
        !out->writeDb(header, params, log)) {
        log.logError("Failed to write gzip header to output");
        return false;
    }
    uint32_t crc = 0;
    int64_t size = 0;
    // On failure here the header has already gone to the output.
    if (!deflateGzipBody(source, level, out, &crc, &size, &params, log)) {
        log.logError("Failed to deflate to output");
        return false;
    }
    DataBuffer trailer;
    writeGzipTrailer(trailer, crc, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32));
    return out->writeBytes(trailer.getData(), trailer.getSize(), params, log);
}
