// The incoming side: removing one record's protection. Every failure of
// decryption, padding or MAC takes one path and answers bad_record_mac.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/hash/HashRegistry.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"

namespace {

// All ones when a <= b, else zero, without a branch on the values.
uint32_t maskLe(uint32_t a, uint32_t b) { return uint32_t(((uint64_t(b) - uint64_t(a)) >> 63) - 1); }
uint32_t maskEq(uint32_t a, uint32_t b) { return maskLe(a, b) & maskLe(b, a); }

bool badRecord(int32_t &alert, const char *text, LogBase &log)
{
    if (text)
        log.logError(text);
    alert = kTlsAlertBadRecordMac;
    return false;
}

bool openGcm(TlsSecurityParams &p, const TlsRecordHeader &h, DataBuffer &frag, int32_t &alert, LogBase &log)
{
    const uint32_t n = frag.getSize();
    if (n < 24)
        return badRecord(alert, "GCM fragment not large enough.", log);
    if (p.m_fixedIv.getSize() != 4)
        return badRecord(alert, "GCM fixed IV not equal to 4.", log);
    TlsRecordProtection::setAeadData(p, h.type, h.major, h.minor, n - 24);
    p.m_nonce.clearData();
    p.m_nonce.appendDb(p.m_fixedIv);
    p.m_nonce.append(frag.getData(), 8);
    p.m_symSettings.setIv(p.m_nonce);
    p.m_symSettings.m_authTag.setData(frag.getData() + n - 16, 16);
    if (!p.m_crypt->gcm_decrypt_setup(&p.m_cryptContext, p.m_symSettings, log))
        return badRecord(alert, "GCM decrypt setup failed.", log);
    p.m_fragment.clearData();
    if (!p.m_crypt->decryptSegment(&p.m_cryptContext, p.m_symSettings, frag.getData() + 8, n - 24, p.m_fragment,
                                   log))
        return badRecord(alert, "Failed to decrypt SSL/TLS record.", log);
    if (!p.m_crypt->gcm_decrypt_finalize(&p.m_cryptContext, p.m_symSettings, log))
        return badRecord(alert, "GCM decrypt finalize failed.", log);
    return true;
}

bool openChaChaPoly(TlsSecurityParams &p, const TlsRecordHeader &h, DataBuffer &frag, int32_t &alert, LogBase &log)
{
    const uint32_t n = frag.getSize();
    if (n < 16)
        return badRecord(alert, "AEAD fragment not large enough.", log);
    if (!TlsRecordProtection::makeChaChaNonce(p, log)) {
        alert = kTlsAlertInternalError;
        return false;
    }
    TlsRecordProtection::setAeadData(p, h.type, h.major, h.minor, n - 16);
    p.m_symSettings.m_authTag.setData(frag.getData() + n - 16, 16);
    if (!p.m_crypt->initCrypt(false, p.m_symSettings, &p.m_cryptContext, log) ||
        !p.m_crypt->aead_decrypt_setup(&p.m_cryptContext, p.m_symSettings, log))
        return badRecord(alert, "AEAD decrypt setup failed.", log);
    p.m_fragment.clearData();
    if (!p.m_crypt->decryptSegment(&p.m_cryptContext, p.m_symSettings, frag.getData(), n - 16, p.m_fragment, log))
        return badRecord(alert, "Failed to decrypt SSL/TLS record.", log);
    if (!p.m_crypt->aead_decrypt_finalize(&p.m_cryptContext, p.m_symSettings, log))
        return badRecord(alert, "AEAD decrypt finalize failed.", log);
    return true;
}

// Checks padding and MAC of a decrypted CBC or stream fragment (in
// p.m_fragment) with the same work whatever the padding byte says: a bad
// padding is taken as none and only spoils the result, so neither the path
// nor the amount of data hashed tells it apart from a bad MAC. Leaves the
// content start and length.
bool checkMacThenEncrypt(TlsSecurityParams &p, const TlsRecordHeader &h, uint32_t &start, uint32_t &contentLen)
{
    const unsigned char *pt = p.m_fragment.getData();
    const uint32_t L = p.m_fragment.getSize();
    const bool cbc = p.m_suite.mode == kTlsModeCbc;
    const uint32_t block = uint32_t(p.m_suite.recordIvLen);
    const uint32_t skip = cbc && h.major == 3 && h.minor >= 2 ? block : 0;
    const uint32_t macLen = _zdHash::hashLen(p.m_suite.macHash);
    const uint32_t padByte = cbc ? 1 : 0;
    // Public lengths only: too short to hold IV, MAC and padding byte.
    if (L < skip + macLen + padByte || (cbc && (block == 0 || L % block != 0)))
        return false;
    const uint32_t maxData = L - skip - macLen - padByte;
    uint32_t good = 0xFFFFFFFFu, pad = 0, maxPad = 0;
    if (cbc) {
        pad = pt[L - 1];
        maxPad = maxData < 255 ? maxData : 255;
        good &= maskLe(pad, maxPad);
        if (h.minor == 0) {
            // SSL 3.0 padding bytes are arbitrary; its length is below the block size.
            good &= maskLe(pad, block - 1);
        } else {
            for (uint32_t i = 1; i <= maxPad; ++i)
                good &= ~(maskLe(i, pad) & ~maskEq(pt[L - 1 - i], pad));
        }
        pad &= good;
    }
    const uint32_t dataLen = maxData - pad;
    unsigned char want[48], got[48] = {};
    const uint32_t n = TlsRecordProtection::computeRecordMac(p, h.type, h.major, h.minor, pt + skip, dataLen, want);
    // Hash what the padding took away, so the MAC costs the same for every padding.
    unsigned char sink[64];
    _zdHash::doHashRaw(pt + skip + dataLen, maxData - dataLen, p.m_suite.macHash, sink);
    // The received MAC sits after the data; read it from every place it may start.
    const uint32_t first = skip + maxData - maxPad;
    for (uint32_t j = first; j < skip + maxData + macLen; ++j) {
        for (uint32_t i = 0; i < macLen; ++i)
            got[i] |= uint8_t(pt[j] & maskEq(j, skip + dataLen + i));
    }
    good &= n == macLen ? ~uint32_t(0) : 0;
    good &= zandrel::crypto::constantTimeEqual(want, got, macLen) ? ~uint32_t(0) : 0;
    start = skip;
    contentLen = dataLen;
    return good != 0;
}

bool openMacThenEncrypt(TlsSecurityParams &p, const TlsRecordHeader &h, DataBuffer &frag, uint32_t &start,
                        uint32_t &contentLen, int32_t &alert, LogBase &log)
{
    p.m_fragment.clearData();
    if (!p.m_crypt->decryptSegment(&p.m_cryptContext, p.m_symSettings, frag.getData(), frag.getSize(),
                                   p.m_fragment, log) ||
        p.m_fragment.getSize() != frag.getSize())
        return badRecord(alert, "Failed to decrypt SSL/TLS record.", log);
    if (!checkMacThenEncrypt(p, h, start, contentLen))
        return badRecord(alert, "Invalid MAC", log);
    return true;
}

} // namespace

bool TlsRecordProtection::openFragment(TlsSecurityParams &p, const TlsRecordHeader &h, DataBuffer &frag,
                                       int32_t &alert, LogBase &log)
{
    alert = kTlsAlertNone;
    if (p.seqNum() == UINT64_MAX) {
        log.logError("TLS record sequence number exhausted.");
        alert = kTlsAlertInternalError;
        return false;
    }
    uint32_t start = 0, contentLen = frag.getSize();
    bool ok = true;
    if (p.m_cipherActive) {
        if (!p.m_crypt)
            return badRecord(alert, "No cipher for the incoming records.", log);
        if (p.m_suite.mode == kTlsModeGcm)
            ok = openGcm(p, h, frag, alert, log);
        else if (p.m_suite.mode == kTlsModeChaChaPoly)
            ok = openChaChaPoly(p, h, frag, alert, log);
        else
            ok = openMacThenEncrypt(p, h, frag, start, contentLen, alert, log);
        if (ok && p.m_suite.isAead()) {
            // The whole decrypted buffer is the content: the record takes it,
            // and the scratch buffer keeps the cipher text's room.
            frag.swapContents(p.m_fragment);
            p.m_fragment.clearData();
        } else {
            if (ok) {
                frag.clearData();
                frag.append(p.m_fragment.getData() + start, contentLen);
            }
            // Also what a failed tag or MAC check decrypted.
            p.m_fragment.secureClear();
        }
    }
    if (!ok)
        return false;
    if (frag.getSize() > kTlsMaxFragment) {
        log.logError("TLS record content is longer than 16384 bytes.");
        alert = kTlsAlertRecordOverflow;
        return false;
    }
    p.nextSeqNum();
    return true;
}
