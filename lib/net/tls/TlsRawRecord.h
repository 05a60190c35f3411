// One record as read from the connection, reused for every record.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"

class TlsRawRecord {
public:
    TlsRawRecord() = default;
    virtual ~TlsRawRecord() = default;

    void clear()
    {
        m_contentType = 0;
        m_majorVersion = 0;
        m_minorVersion = 0;
        m_decrypted = false;
        m_fragment.clearData();
        m_ssl2Hello = false;
    }

    int32_t m_contentType = 0;
    int32_t m_majorVersion = 0;
    int32_t m_minorVersion = 0;
    bool m_decrypted = false;
    // The fragment; after unprotection its content.
    DataBuffer m_fragment;
    // A converted SSL 2.0 ClientHello, already in the transcript.
    bool m_ssl2Hello = false;
};
