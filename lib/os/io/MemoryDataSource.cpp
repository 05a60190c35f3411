#include "os/io/MemoryDataSource.h"

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

#include <cstdlib>
#include <cstring>

bool MemoryDataSource::readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &eos, _zdIoParams &,
                                 uint32_t, LogBase &)
{
    numRead = 0;
    eos = false;
    if (!dest || maxCount == 0)
        return false;
    if (!m_data || m_size == 0) {
        eos = true;
        return true;
    }
    if (dest == m_data && maxCount == m_size) {
        // The caller reads the whole block in place.
        if (m_pos != 0)
            return false;
        numRead = maxCount;
        m_pos = m_size;
        return true;
    }
    const uint64_t rest = m_size - m_pos;
    const uint32_t n = rest < maxCount ? uint32_t(rest) : maxCount;
    numRead = n;
    if (n == 0) {
        eos = true;
        return true;
    }
    std::memcpy(dest, m_data + m_pos, n);
    m_pos += n;
    eos = m_pos >= m_size;
    return true;
}

bool MemoryDataSource::_readSourceDb(DataBuffer &out, bool &eos, _zdIoParams &, uint32_t chunkHint, uint32_t,
                                     LogBase &)
{
    eos = false;
    if (!m_data || m_size == 0 || m_pos >= m_size) {
        eos = true;
        return true;
    }
    const uint64_t rest = m_size - m_pos;
    uint32_t n = chunkHint == 0 ? 1024 : chunkHint;
    if (rest < n)
        n = uint32_t(rest);
    const bool ok = out.append(m_data + m_pos, n);
    m_pos += n;
    eos = m_pos >= m_size;
    return ok;
}

bool MemoryDataSource::seekAbsolute(int64_t position, LogBase &)
{
    m_pos = position < 0 ? 0 : (uint64_t(position) > m_size ? m_size : uint64_t(position));
    return true;
}

bool MemoryDataSource::seekRelative(int64_t offset, LogBase &log)
{
    const int64_t target = int64_t(m_pos) + offset;
    return seekAbsolute(target, log);
}

bool MemoryDataSource::skipPastUint32(uint32_t value, LogBase &)
{
    if (!m_data)
        return false;
    for (; m_pos + 4 <= m_size; ++m_pos) {
        const unsigned char *p = m_data + m_pos;
        const uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (w == value) {
            m_pos += 4;
            return true;
        }
    }
    m_pos = m_size;
    return false;
}

bool MemoryDataSource::discardBytes(uint64_t count, _zdIoParams &, LogBase &log)
{
    seekRelative(int64_t(count), log);
    return true;
}

void MemoryDataSource::setBlock(unsigned char *bytes, uint32_t size, bool owned)
{
    if (bytes != m_data && m_owned)
        std::free(m_data);
    m_data = bytes;
    m_size = size;
    m_pos = 0;
    m_owned = owned;
}

void MemoryDataSource::setSourceData(const unsigned char *bytes, uint32_t size)
{
    setBlock(const_cast<unsigned char *>(bytes), size, false);
}

void MemoryDataSource::takeSourceData(unsigned char *heapBlock, uint32_t size) { setBlock(heapBlock, size, true); }

void MemoryDataSource::takeDataBuffer(DataBuffer &db)
{
    const uint32_t n = db.getSize();
    if (n == 0) {
        clearSource();
        return;
    }
    takeSourceData(db.detachData(), n);
}

void MemoryDataSource::takeStringBuffer(zandrel::StringBuffer &sb)
{
    if (sb.getSize() == 0) {
        clearSource();
        return;
    }
    uint32_t n = 0;
    char *block = sb.detachString(&n);
    takeSourceData(reinterpret_cast<unsigned char *>(block), n);
}

void MemoryDataSource::clearSource()
{
    if (m_owned)
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_pos = 0;
    m_owned = false;
}
