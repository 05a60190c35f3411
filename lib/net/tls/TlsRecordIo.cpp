/*
 * Moves single records between the endpoint and the caller. Going out, sealRecord builds header
 * and protected fragment in m_recordOut, which is then sent with one sendBytes call. Coming in,
 * five bytes land in m_headerIn and decide the road: an SSL 2.0 hello is finished by
 * readSsl2Hello, while other records are read by their header's length into the caller's record
 * and opened there. The scratch buffers and the sequence number live in TlsSecurityParams, so the
 * records of one direction must be handled one at a time and in order.
 */
#include "net/tls/TlsRecordIo.h"

#include "core/log/LogBase.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsRawRecord.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "net/tls/TlsSsl2Hello.h"

bool TlsRecordIo::sendTlsRecord(TlsSecurityParams &p, const unsigned char *data, uint32_t len, int32_t type,
                                int32_t major, int32_t minor, TlsEndpoint &ep, bool noWait, uint32_t timeoutMs,
                                SocketParams &sp, LogBase &log)
{
    if (!TlsRecordProtection::sealRecord(p, type, major, minor, data, len, log))
        return false;
    uint32_t sent = 0;
    // Taken before the buffer is cleared, since the check for a partial send below still needs it.
    const uint32_t size = p.m_recordOut.getSize();
    const bool ok = ep.sendBytes(p.m_recordOut, size, noWait, timeoutMs, sent, log, sp);
    p.m_recordOut.clearData();
    if (sent == 0) {
        log.logError("Failed to send TLS message.");
        return false;
    }
    if (!ok || sent != size) {
        log.logDataLong("tlsRecSize", int32_t(size));
        log.logDataLong("numBytesSent", int32_t(sent));
        log.logDataLong("idleTimeoutMs", int32_t(timeoutMs));
        log.logError("Failed to send entire TLS message.");
        return false;
    }
    return true;
}

// The rest of an SSL 2.0 ClientHello whose first bytes are in m_headerIn,
// which then holds the whole message (what the transcript takes); the
// record carries the TLS ClientHello it stands for. Only unprotected: it can
// only open a connection.
bool TlsRecordIo::readSsl2Hello(TlsSecurityParams &p, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                                LogBase &log, TlsRawRecord &rec, int32_t &alert)
{
    // Preset for the refusal just below. A failed read puts it back to none, and toClientHello
    // sets its own.
    alert = kTlsAlertUnexpectedMessage;
    const unsigned char *h = p.m_headerIn.getData();
    const uint32_t len = TlsSsl2Hello::messageLength(h);
    if (p.m_cipherActive || len < 3) {
        log.logError("Unexpected SSL 2.0 ClientHello.");
        return false;
    }
    // The five bytes already read are a two-byte length and the first three bytes of the message.
    // They are copied out because h points into m_headerIn, which is cleared next. With a length
    // of 46, 43 bytes are left to read.
    const unsigned char first[3] = {h[2], h[3], h[4]};
    p.m_headerIn.clearData();
    p.m_headerIn.append(first, 3);
    uint32_t got = 0;
    const bool ok = len == 3 || ep.readToBuffer(len - 3, p.m_headerIn, timeoutMs, sp, log, got);
    if (!ok || p.m_headerIn.getSize() != len) {
        log.logError("Failed to read TLS record (1)");
        log.logDataLong("b", ok ? 1 : 0);
        log.logDataLong("recLen", int32_t(len));
        log.logDataLong("dbSize", int32_t(p.m_headerIn.getSize()));
        alert = kTlsAlertNone;
        return false;
    }
    rec.m_ssl2Hello = true;
    rec.m_contentType = kTlsRecordHandshake;
    rec.m_majorVersion = p.m_headerIn.getData()[1];
    rec.m_minorVersion = p.m_headerIn.getData()[2];
    if (!TlsSsl2Hello::toClientHello(p.m_headerIn.getData(), len, rec.m_fragment, alert, log))
        return false;
    // This road does not pass through openFragment, so the hello has to be counted here for the
    // next record to get the right sequence number.
    p.nextSeqNum();
    return true;
}

bool TlsRecordIo::readTlsRecord(TlsSecurityParams &p, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                                LogBase &log, TlsRawRecord &rec, int32_t &alert)
{
    alert = kTlsAlertNone;
    rec.clear();
    p.m_headerIn.clearData();
    uint32_t got = 0;
    bool ok = ep.readToBuffer(kTlsRecordHeaderLen, p.m_headerIn, timeoutMs, sp, log, got);
    if (!ok || p.m_headerIn.getSize() < kTlsRecordHeaderLen) {
        log.logError("Failed to read beginning of SSL/TLS record.");
        log.logDataLong("b", ok ? 1 : 0);
        log.logDataLong("dbSize", int32_t(p.m_headerIn.getSize()));
        log.logDataLong("nReadNBytes", int32_t(got));
        log.logDataLong("idleTimeoutMs", int32_t(timeoutMs));
        return false;
    }
    // Has to come before parseHeader, which would take the SSL 2.0 length bytes for a content type
    // and a version.
    if (TlsSsl2Hello::isSsl2Hello(p.m_headerIn.getData()))
        return readSsl2Hello(p, ep, timeoutMs, sp, log, rec, alert);
    TlsRecordHeader h{};
    if (!TlsRecordProtection::parseHeader(p.m_headerIn.getData(), h, alert, log))
        return false;
    got = 0;
    // An empty record needs no read; the fragment is still empty from rec.clear().
    ok = h.length == 0 || ep.readToBuffer(h.length, rec.m_fragment, timeoutMs, sp, log, got);
    if (!ok || rec.m_fragment.getSize() != h.length) {
        log.logError("Failed to read TLS record (2)");
        log.logDataLong("tlsRec_msg", int32_t(rec.m_fragment.getSize()));
        log.logDataLong("msgLen", int32_t(h.length));
        log.logDataLong("nReadNBytes", int32_t(got));
        log.logDataLong("status", ok ? 1 : 0);
        return false;
    }
    rec.m_contentType = h.type;
    rec.m_majorVersion = h.major;
    rec.m_minorVersion = h.minor;
    if (!TlsRecordProtection::openFragment(p, h, rec.m_fragment, alert, log))
        return false;
    // Tells a record that came under an active cipher from one that came in the clear.
    rec.m_decrypted = p.m_cipherActive;
    return true;
}
