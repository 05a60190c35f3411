#include "api/ZdByteData.h"

#include <new>

#include "core/buffers/DataBuffer.h"

ZdByteData::ZdByteData() : m_data(DataBuffer::createNew()) {}

ZdByteData::~ZdByteData()
{
    delete m_data;
    m_data = nullptr;
}

ZdByteData *ZdByteData::createNew() { return new (std::nothrow) ZdByteData(); }

uint32_t ZdByteData::getSize() const { return m_data ? m_data->getSize() : 0; }

const unsigned char *ZdByteData::getData()
{
    if (!m_data)
        return nullptr;
    static const unsigned char kEmpty[4] = {};
    return m_data->getData() ? m_data->getData() : kEmpty;
}
