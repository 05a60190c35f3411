// Reading gzip members: the header, the deflate data and the trailer's
// CRC-32 and size, member after member (RFC 1952 2.2).
#include <memory>
#include <new>

#include "compress/Gzip.h"
#include "compress/InflateState.h"
#include "os/checksum/ZipCRC.h"
#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "os/io/DataSource.h"
#include "os/io/IoParams.h"

namespace {

// Reads gzip members one after another from a forward-only source: the header is checked and
// skipped, the data inflated, and the trailer compared with the CRC and size of what came out.
// Looking for a further member uses up two bytes, so HeaderInput can serve those again before it
// reads on. The output total is carried from member to member, so that one limit covers them all.
constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;

// Reads n bytes unless the source ends first; bytes already taken from the
// source (the magic of a following member) are served first.
class HeaderInput {
public:
    HeaderInput(DataSource *source, _zdIoParams &io, uint32_t timeoutMs, LogBase &log, const uint8_t *pre = nullptr,
                uint32_t preLen = 0)
        : m_source(source), m_io(io), m_timeoutMs(timeoutMs), m_log(log), m_pre(pre), m_preLen(preLen)
    {
    }

    uint32_t read(uint8_t *buf, uint32_t n)
    {
        uint32_t got = 0;
        while (got < n && m_preUsed < m_preLen)
            buf[got++] = m_pre[m_preUsed++];
        // The source may return fewer bytes than asked for, so it is read until n is reached; a
        // return of 0 is taken as its end. A result below n therefore means the input ran out.
        while (got < n) {
            uint32_t r = m_source->readSourceBytes(buf + got, n - got, m_io, m_timeoutMs, m_log);
            if (r == 0)
                break;
            got += r;
        }
        return got;
    }

    // Skips a zero-terminated field; its length with the zero byte, or 0
    // when the input ends first.
    int32_t skipString()
    {
        int32_t n = 0;
        // The zero byte is counted too: "abc" gives 4 and an empty field 1, which leaves 0 free to
        // mean that the input ended.
        for (uint8_t c = 1; c != 0; ++n)
            if (read(&c, 1) != 1)
                return 0;
        return n;
    }

private:
    DataSource *m_source;
    _zdIoParams &m_io;
    uint32_t m_timeoutMs;
    LogBase &m_log;
    // Borrowed, not copied: the caller's bytes must outlive this reader.
    const uint8_t *m_pre;
    uint32_t m_preLen;
    uint32_t m_preUsed = 0;
};

// A name or comment: its bytes count into the header length.
bool skipStringField(HeaderInput &in, const char *failure, int32_t &length, LogBase &log)
{
    int32_t n = in.skipString();
    if (n == 0)
        log.logError(failure);
    length += n;
    return n != 0;
}

int32_t readHeader(HeaderInput &in, LogBase &log)
{
    LogContextExitor ctx(log, "consumeGzipHeader");
    uint8_t h[10];
    // Of the ten fixed bytes only the magic, the method and the flags are used.
    if (in.read(h, 10) != 10) {
        log.logError("Failed to read 1st 10 bytes.");
        return 0;
    }
    if (h[0] != 0x1F || h[1] != 0x8B) {
        log.logError("Invalid GZip ID");
        log.logDataHexBytes("initialBytes", h, 10);
        return 0;
    }
    if (h[2] != 8) {
        log.logError("Invalid GZip compression method");
        return 0;
    }
    int32_t length = 10;
    uint8_t flags = h[3];
    // The optional fields have no tags of their own, so they must be read in the format's order:
    // extra, name, comment, header CRC.
    if (flags & kFlagExtra) {
        uint8_t x[2];
        if (in.read(x, 2) != 2) {
            log.logError("Failed to read XLEN");
            return 0;
        }
        // Low byte first: bytes 05 01 give 261, which adds 263 to the length with XLEN itself. The
        // content is read only to get past it.
        uint32_t xlen = x[0] | (static_cast<uint32_t>(x[1]) << 8);
        std::unique_ptr<uint8_t[]> extra(new (std::nothrow) uint8_t[xlen + 16]);
        if (!extra) {
            log.logError("Failed to allocated tmp buf.");
            return 0;
        }
        if (in.read(extra.get(), xlen) != xlen) {
            log.logError("Failed to read extra field");
            return 0;
        }
        length += 2 + static_cast<int32_t>(xlen);
    }
    if ((flags & kFlagName) && !skipStringField(in, "Failed to read original filename", length, log))
        return 0;
    if ((flags & kFlagComment) && !skipStringField(in, "Failed to read comment", length, log))
        return 0;
    if (flags & kFlagHeaderCrc) {
        uint8_t crc[2];
        if (in.read(crc, 2) != 2) {
            log.logError("Failed to read CRC");
            return 0;
        }
        length += 2;
    }
    return length;
}

// Inflates one member's data and checks its trailer; produced counts the
// output of all members so far, for the limit.
bool inflateMember(DataSource *source, _zdOutput *out, _zdIoParams &io, uint32_t timeoutMs, uint64_t maxOutput,
                   uint64_t &produced, LogBase &log)
{
    // State and CRC are new for each member, because each trailer covers its own member only.
    InflateState state;
    state.setRawDeflate();
    // The member gets what the earlier ones left: 600 with a limit of 1000 and 400 produced. The
    // comparison keeps the unsigned subtraction from wrapping.
    if (maxOutput)
        state.setOutputBudget(produced < maxOutput ? maxOutput - produced : 0);
    ZipCRC crc;
    state.setOutputCrc(&crc);
    if (!state.inflateSource(source, 32768, out, &io, timeoutMs, log)) {
        log.logError("Failed to inflate the gzip member's data.");
        return false;
    }
    produced += state.totalOut();
    // This reader starts with no bytes in hand, so it depends on inflateSource leaving the source
    // just after the deflate data.
    HeaderInput in(source, io, timeoutMs, log);
    uint8_t trailer[8];
    if (in.read(trailer, 8) != 8) {
        log.logError("The gzip member ends before its trailer.");
        return false;
    }
    // The output has already been written when this check fails, so on false the caller must
    // discard it.
    if (zandrel::crypto::load32le(trailer) != crc.getCrc()) {
        log.logError("The gzip member's CRC-32 does not match its data.");
        return false;
    }
    // The trailer stores the size modulo 2^32, hence the cast: a member of 4,294,967,301 bytes
    // stores 5.
    if (zandrel::crypto::load32le(trailer + 4) != static_cast<uint32_t>(state.totalOut())) {
        log.logError("The gzip member's size does not match its data.");
        return false;
    }
    return true;
}

} // namespace

int32_t Gzip::consumeGzipHeader(DataSource *source, uint32_t timeoutMs, _zdIoParams *io, LogBase &log)
{
    // Stands in for a null io; HeaderInput keeps a reference, so it has to live as long as the
    // reader.
    _zdIoParams noParams;
    HeaderInput in(source, io ? *io : noParams, timeoutMs, log);
    return readHeader(in, log);
}

bool Gzip::unGzipSource(DataSource *source, _zdOutput *out, _zdIoParams *io, LogBase &log, uint32_t timeoutMs,
                        uint64_t maxOutput)
{
    LogContextExitor ctx(log, "unGzipSource");
    _zdIoParams noParams;
    _zdIoParams &params = io ? *io : noParams;
    if (consumeGzipHeader(source, timeoutMs, &params, log) == 0)
        return false;
    uint64_t produced = 0;
    for (;;) {
        if (!inflateMember(source, out, params, timeoutMs, maxOutput, produced, log))
            return false;
        uint8_t magic[2];
        HeaderInput peek(source, params, timeoutMs, log);
        uint32_t got = peek.read(magic, 2);
        if (got == 0)
            return true;
        // A single stray byte counts as trailing data as well. Up to two bytes after the last
        // member have then been taken from the source.
        if (got < 2 || magic[0] != 0x1F || magic[1] != 0x8B) {
            log.logInfo("Ignoring bytes after the last gzip member.");
            return true;
        }
        // The two magic bytes are already gone from the source, so they are handed back for
        // readHeader to see a full header. Once they match, a bad header fails the whole call.
        HeaderInput next(source, params, timeoutMs, log, magic, 2);
        if (readHeader(next, log) == 0)
            return false;
    }
}
