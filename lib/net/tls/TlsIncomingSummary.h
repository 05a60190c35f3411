// What one read operation has processed: the handshakes count what they
// wait for (and lower the handshake count for every message they take).
#pragma once

#include <cstdint>

class LogBase;

class TlsIncomingSummary {
public:
    virtual ~TlsIncomingSummary() = default;

    // All but the close_notify count, which is also counted as fatal or warning.
    int32_t total() const { return m_numApp + m_numHandshake + m_numCcs + m_numFatal + m_numWarning; }
    void logSummary(LogBase &log) const;

    int32_t m_numApp = 0;
    int32_t m_numHandshake = 0;
    int32_t m_numCcs = 0;
    int32_t m_numFatal = 0;
    int32_t m_numWarning = 0;
    int32_t m_numCloseNotify = 0;
};
