// The two record kinds that are not handshake messages: ChangeCipherSpec
// and alerts, with the texts the engine logs for alerts.
#include "core/log/LogBase.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsIncomingSummary.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"

// Takes the raw number from the wire, so it also knows values without a kTlsAlert constant, such
// as 112. Null lets the caller log the number instead.
const char *tlsAlertText(int32_t d)
{
    switch (d) {
    case 0: return "close notify";
    case 10: return "unexpected message";
    case 20: return "bad record mac";
    case 21: return "decryption failed";
    case 22: return "record overflow";
    case 30: return "decompression failure";
    case 40: return "handshake failure";
    case 42: return "bad certificate";
    case 43: return "unsupported certificate";
    case 44: return "certificate revoked";
    case 45: return "certificate expired";
    case 46: return "certificate unknown";
    case 47: return "illegal parameter";
    case 48: return "unknown certificate authority";
    case 49: return "access denied";
    case 50: return "decode error";
    case 51: return "decrypt error";
    case 60: return "export restriction";
    case 70: return "protocol version";
    case 71: return "insufficient security";
    case 80: return "internal error";
    case 90: return "user canceled";
    case 100: return "no renegotiation";
    case 110: return "unsupported extension";
    case 112: return "SNI unrecognized name";
    default: return nullptr;
    }
}

void TlsProtocol::logTlsAlert(int32_t level, int32_t description, LogBase &log)
{
    // A close notify is the ordinary end of a connection, so it is logged only in verbose mode.
    if (description == kTlsAlertCloseNotify && !log.m_verboseLogging)
        return;
    LogContextExitor ctx(&log, "TlsAlert");
    if (level == kTlsAlertLevelWarning)
        log.logData("level", "warning");
    else if (level == kTlsAlertLevelFatal)
        log.logData("level", "fatal");
    else
        log.logDataLong("level", level);
    if (const char *text = tlsAlertText(description))
        log.logData("descrip", text);
    else
        log.logDataLong("descrip", description);
}

bool TlsProtocol::processChangeCipherSpec(const TlsRawRecord &rec, int32_t &alert, LogBase &log)
{
    // Zero is also the value of close_notify, so alert means something only when the method
    // returns false.
    alert = kTlsAlertNone;
    if (rec.m_fragment.getSize() != 1) {
        log.logError("Unexpected messages size when processing ChangeCipherSpec.");
        alert = kTlsAlertUnexpectedMessage;
        return false;
    }
    // Only notes that the message came and which byte it carried; the read parameters are not
    // switched here.
    m_ccsReceived = true;
    m_ccsValue = rec.m_fragment.firstByte();
    return true;
}

// Returns false only for an alert of the wrong size. A fatal alert that was handled returns true
// as well, so the caller has to look at the stored level or the summary's counts to learn that the
// connection is gone.
bool TlsProtocol::processAlert(TlsEndpoint &ep, const TlsRawRecord &rec, TlsIncomingSummary &sum, int32_t &alert,
                               LogBase &log)
{
    LogContextExitor ctx(&log, "processAlert");
    alert = kTlsAlertNone;
    // Level and description, nothing more and nothing less.
    if (rec.m_fragment.getSize() != 2) {
        log.logError("Alert record is not two bytes.");
        log.logDataLong("alertSize", int32_t(rec.m_fragment.getSize()));
        alert = kTlsAlertDecodeError;
        return false;
    }
    m_alertLevel = rec.m_fragment.byteAt(0);
    m_alertDescription = rec.m_fragment.byteAt(1);
    logTlsAlert(m_alertLevel, m_alertDescription, log);
    // Counted apart from the level: a close notify sent as a warning, bytes 1 and 0, raises both
    // m_numCloseNotify and m_numWarning.
    if (m_alertDescription == kTlsAlertCloseNotify) {
        m_closeNotifyReceived = true;
        ++sum.m_numCloseNotify;
    }
    // Every level other than 2 lands here, so an unknown level such as 3 counts as a warning and
    // leaves the connection open.
    if (m_alertLevel != kTlsAlertLevelFatal) {
        ++sum.m_numWarning;
        return true;
    }
    // The test only decides whether the line is logged; the connection is terminated either way.
    if (ep.isConnected(log))
        log.logInfo("Closing connection in response to fatal SSL/TLS alert.");
    ep.terminateConnection(300, nullptr, log);
    // Nothing more is read or sent under the old keys.
    delete m_currentReadParams;
    // Each member gets a new object right after its old one is deleted, so neither is left
    // dangling. A pointer or reference to the old parameters that was taken before this call is no
    // longer valid.
    m_currentReadParams = TlsSecurityParams::createNew();
    delete m_currentWriteParams;
    m_currentWriteParams = TlsSecurityParams::createNew();
    ++sum.m_numFatal;
    return true;
}
