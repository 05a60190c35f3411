#include "api/ZdBigFileAccess.h"

#include "api/ZdByteData.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/MemoryData.h"

ZdBigFileAccess::ZdBigFileAccess() : m_impl(MemoryData::createNewObject()) {}

ZdBigFileAccess::~ZdBigFileAccess()
{
    delete m_impl;
    m_impl = nullptr;
}

bool ZdBigFileAccess::openFile(const char *path)
{
    if (!m_impl || !path || !*path)
        return false;
    LogNull log;
    return m_impl->setDataFromFile(path, log);
}

bool ZdBigFileAccess::readChunk(int64_t offset, int count, ZdByteData &out)
{
    DataBuffer *db = out.getImpl();
    if (!m_impl || !db || offset < 0 || count <= 0)
        return false;
    LogNull log;
    return m_impl->appendBytesAt(static_cast<uint64_t>(offset), static_cast<uint32_t>(count), *db, log);
}

int64_t ZdBigFileAccess::getFileSize() { return m_impl ? m_impl->getSize64() : 0; }

bool ZdBigFileAccess::closeFile()
{
    if (!m_impl)
        return false;
    delete m_impl;
    m_impl = nullptr;
    return true;
}
