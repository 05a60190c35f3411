#include "os/io/OutputStream.h"

#include "os/io/ClsStream.h"

OutputStream::OutputStream(ClsStream *stream) : m_stream(stream)
{
    if (m_stream)
        m_stream->addRef();
}

OutputStream::~OutputStream() { ClsBase::releaseIfValid(m_stream); }

bool OutputStream::writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
{
    return m_stream && m_stream->writeInternal(bytes, count, params, log);
}
