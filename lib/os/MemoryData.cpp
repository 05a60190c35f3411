#include "os/MemoryData.h"

#include <cstdint>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kScanBlock = 20000;

uint32_t le32(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Room for count more bytes after what out holds, in an aligned block; false,
// logged with the failure code, without it.
bool roomAfter(DataBuffer &out, uint32_t count, int32_t failCode, LogBase &log)
{
    if (!out.ensureAlignedRoom(count)) {
        log.logMemoryFailure(failCode, int32_t(count));
        return false;
    }
    if (!out.getData()) {
        log.logError("File access error: no data available.");
        return false;
    }
    return true;
}

} // namespace

bool FileAccess::openForRead(const char *pathUtf8, LogBase &log)
{
    if (!pathUtf8 || !*pathUtf8)
        return false;
    close();
    XString path(pathUtf8);
    int32_t kind = 0;
    return FileSys::openForReadIntoHandle(m_handle, path, kind, &log);
}

void FileAccess::close()
{
    m_handle.closeHandle();
    m_position = 0;
}

bool FileAccess::seekTo(uint64_t address, LogBase *log)
{
    if (m_position == address)
        return true;
    if (!m_handle.seekAbsolute(int64_t(address), log))
        return false;
    m_position = address;
    return true;
}

bool FileAccess::readExact(uint64_t address, uint32_t count, DataBuffer &out, LogBase &log)
{
    out.clearData();
    return readAppend(address, count, out, log);
}

bool FileAccess::readAppend(uint64_t address, uint32_t count, DataBuffer &out, LogBase &log)
{
    if (!isOpen() || !seekTo(address, &log))
        return false;
    const uint32_t had = out.getSize();
    if (!roomAfter(out, count, 1060, log))
        return false;
    uint32_t got = 0;
    bool eof = false;
    if (!m_handle.readBytes(out.getData() + had, count, got, eof, &log))
        return false;
    m_position += got;
    if (got < count) {
        log.logError("File access error: did not read full requested amount of data.");
        return false;
    }
    out.setSize(had + count);
    return true;
}

bool FileAccess::readUpTo(uint64_t address, uint32_t count, DataBuffer &out, LogBase &log)
{
    if (!isOpen()) {
        log.logError("File handle is already closed.");
        return false;
    }
    if (!seekTo(address, &log)) {
        log.logError("Failed to set file pointer.");
        return false;
    }
    out.clearData();
    if (!out.ensureAlignedRoom(count) || !out.getData())
        return false;
    uint32_t got = 0;
    bool eof = false;
    if (!m_handle.readBytes(out.getData(), count, got, eof, &log)) {
        log.logError("Failed to read file bytes to buffer.");
        return false;
    }
    out.setSize(got);
    m_position += got;
    return true;
}

bool FileAccess::readUpToEx(uint64_t address, uint32_t count, DataBuffer &out, bool &endOfFile, LogBase &log)
{
    endOfFile = false;
    if (!isOpen() || !seekTo(address, nullptr))
        return false;
    out.clearData();
    if (!roomAfter(out, count, 1061, log))
        return false;
    uint32_t got = 0;
    if (!m_handle.readBytes(out.getData(), count, got, endOfFile, &log))
        return false;
    out.setSize(got);
    m_position += got;
    return true;
}

bool FileAccess::scan(uint64_t &address, uint32_t a, uint32_t b, DataBuffer &out)
{
    if (!isOpen() || !seekTo(address, nullptr))
        return false;
    out.clearData();
    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[kScanBlock]);
    if (!buf)
        return false;
    uint32_t have = 0;
    bool eof = false;
    if (!m_handle.readBytes(buf.get(), kScanBlock, have, eof, nullptr) || have < 4)
        return false;
    m_position += have;
    uint64_t bufStart = address;
    for (;;) {
        uint32_t i = 0;
        for (; i + 4 <= have; ++i) {
            const uint32_t w = le32(buf.get() + i);
            if (w == a || w == b) {
                address = bufStart + i;
                return out.append(buf.get() + i, 4);
            }
        }
        const uint32_t keep = have - i;
        std::memmove(buf.get(), buf.get() + i, keep);
        uint32_t got = 0;
        if (!m_handle.readBytes(buf.get() + keep, kScanBlock - keep, got, eof, nullptr) || got == 0)
            return false;
        m_position += got;
        bufStart += i;
        have = keep + got;
    }
}

bool FileAccess::scanForUint32(uint64_t &address, uint32_t value, DataBuffer &out) { return scan(address, value, value, out); }

bool FileAccess::scanForEitherUint32(uint64_t &address, uint32_t a, uint32_t b, DataBuffer &out)
{
    return scan(address, a, b, out);
}

MemoryData *MemoryData::createNewObject() { return new (std::nothrow) MemoryData(); }

void MemoryData::freeOwnedBlock()
{
    if (m_ownsMemory)
        std::free(m_block);
    m_block = nullptr;
}

void MemoryData::setMemory(unsigned char *block, uint32_t length)
{
    if (block != m_block)
        freeOwnedBlock();
    m_block = block;
    m_dataLength = length;
    m_fileMode = false;
}

bool MemoryData::setDataFromFile(const char *pathUtf8, LogBase &log)
{
    if (!m_file.openForRead(pathUtf8, log)) {
        log.logError("Failed to set MemoryData from file.");
        log.logData("filePath", pathUtf8 ? pathUtf8 : "");
        return false;
    }
    m_fileMode = true;
    m_filePath.setString(pathUtf8);
    m_window.clearData();
    m_windowLength = 0;
    return true;
}

int64_t MemoryData::getSize64() { return m_fileMode ? m_file.getFileSize64() : int64_t(m_dataLength); }

const unsigned char *MemoryData::getBytesAt(uint64_t address, uint32_t count, LogBase &log)
{
    if (!m_fileMode) {
        if (address >= m_dataLength) {
            log.logError("Address is beyond data length");
            log.logDataInt64("addr64", int64_t(address));
            log.logDataInt64("dataLen", m_dataLength);
            return nullptr;
        }
        if (m_dataLength - address < count) {
            log.logError("Not enough bytes remaining to fulfill memory-data request.");
            return nullptr;
        }
        return m_block + address;
    }
    if (address == m_windowAddress && m_windowLength >= count && m_window.getData())
        return m_window.getData();
    m_windowLength = 0;
    if (!m_file.readExact(address, count, m_window, log))
        return nullptr;
    m_windowAddress = address;
    m_windowLength = count;
    return m_window.getData();
}

bool MemoryData::appendBytesAt(uint64_t address, uint32_t count, DataBuffer &out, LogBase &log)
{
    if (m_fileMode)
        return m_file.readAppend(address, count, out, log);
    const unsigned char *bytes = getBytesAt(address, count, log);
    return bytes && out.append(bytes, count);
}

const unsigned char *MemoryData::getBytesUpTo(uint64_t address, uint32_t count, uint32_t &received, LogBase &log)
{
    received = 0;
    if (!m_fileMode) {
        if (address >= m_dataLength)
            return nullptr;
        const uint64_t rest = m_dataLength - address;
        received = rest < count ? uint32_t(rest) : count;
        return m_block + address;
    }
    if (address == m_windowAddress && m_windowLength >= count && m_window.getData()) {
        received = count;
        return m_window.getData();
    }
    m_windowLength = 0;
    if (!m_file.readUpTo(address, count, m_window, log))
        return nullptr;
    m_windowAddress = address;
    m_windowLength = m_window.getSize();
    received = m_windowLength;
    return m_window.getData();
}

bool MemoryData::getUint32At(uint64_t address, unsigned char out[4], LogBase &log)
{
    const unsigned char *p = getBytesAt(address, 4, log);
    if (!p)
        return false;
    std::memcpy(out, p, 4);
    return true;
}

const unsigned char *MemoryData::findInMemory(uint64_t &address, uint32_t a, uint32_t b) const
{
    if (!m_block || m_dataLength < 4)
        return nullptr;
    for (uint64_t i = address; i + 4 <= m_dataLength; ++i) {
        const uint32_t w = le32(m_block + i);
        if (w == a || w == b) {
            address = i;
            return m_block + i;
        }
    }
    return nullptr;
}

const unsigned char *MemoryData::findInFile(uint64_t &address, uint32_t a, uint32_t b)
{
    DataBuffer found;
    if (!m_file.scanForEitherUint32(address, a, b, found))
        return nullptr;
    m_window.clearData();
    m_window.append(found.getData(), 4);
    m_windowAddress = address;
    m_windowLength = 4;
    return m_window.getData();
}

const unsigned char *MemoryData::findUint32(uint64_t &address, uint32_t value)
{
    return m_fileMode ? findInFile(address, value, value) : findInMemory(address, value, value);
}

const unsigned char *MemoryData::findEitherUint32(uint64_t &address, uint32_t a, uint32_t b)
{
    return m_fileMode ? findInFile(address, a, b) : findInMemory(address, a, b);
}

void MemoryData::release()
{
    if (m_fileMode)
        m_file.close();
    freeOwnedBlock();
    m_ownsMemory = false;
    m_window.clearData();
    m_windowAddress = 0;
    m_windowLength = 0;
    m_dataLength = 0;
}

void MemoryData::clear()
{
    freeOwnedBlock();
    if (m_fileMode)
        m_file.close();
    m_windowAddress = 0;
    m_windowLength = 0;
    m_dataLength = 0;
    m_fileMode = false;
    m_ownsMemory = true;
}
