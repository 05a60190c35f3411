/*
 * Writes the counters of one read operation to the log under their own context, including the
 * close_notify count that total() leaves out.
 */
#include "net/tls/TlsIncomingSummary.h"

#include "core/log/LogBase.h"

void TlsIncomingSummary::logSummary(LogBase &log) const
{
    LogContextExitor ctx(&log, "TlsIncomingSummary");
    log.logDataLong("m_numHandshake", m_numHandshake);
    log.logDataLong("m_numCcs", m_numCcs);
    log.logDataLong("m_numApp", m_numApp);
    log.logDataLong("m_numFatal", m_numFatal);
    log.logDataLong("m_numWarning", m_numWarning);
    log.logDataLong("m_numCloseNotify", m_numCloseNotify);
}
