// The outgoing side: protecting one fragment and framing it as a record.
#include <cstring>

#include "core/log/LogBase.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/rng/ZandrelRand.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"

namespace {

// Runs after the finalize call, which leaves the tag in m_symSettings. The tag goes directly
// behind the cipher text, where the opening side takes the last 16 bytes; sizeError names the
// caller's mode in the log.
bool appendTag(TlsSecurityParams &p, DataBuffer &out, const char *sizeError, LogBase &log)
{
    if (p.m_symSettings.m_authTag.getSize() != 16) {
        log.logError(sizeError);
        return false;
    }
    return out.appendDb(p.m_symSettings.m_authTag);
}

// Appends explicit nonce (8 bytes), cipher text and tag (16 bytes), so 100 bytes of data become
// 124. openGcm relies on the same 24 bytes of overhead.
bool sealGcm(TlsSecurityParams &p, int32_t type, int32_t major, int32_t minor, const unsigned char *data,
             uint32_t len, DataBuffer &out, LogBase &log)
{
    if (p.m_suite.fixedIvLen + p.m_suite.recordIvLen != 12) {
        log.logError("Nonce length not correct for GCM mode.");
        return false;
    }
    if (p.m_fixedIv.getSize() != 4) {
        log.logError("WriteIV is not the correct length for GCM mode.");
        return false;
    }
    // Four fixed bytes and the eight of the sequence number make the 12-byte nonce. The receiver
    // rebuilds it from its own fixed IV and the first eight bytes of the fragment.
    p.m_nonce.clearData();
    p.m_nonce.appendDb(p.m_fixedIv);
    p.m_nonce.append(p.m_seqNum, 8);
    // Additional data and IV both travel in m_symSettings, so they must be set before the setup
    // call that is given it.
    TlsRecordProtection::setAeadData(p, type, major, minor, len);
    p.m_symSettings.setIv(p.m_nonce);
    if (!p.m_crypt->gcm_encrypt_setup(&p.m_cryptContext, p.m_symSettings, log)) {
        log.logError("TLS gcm_encrypt_setup failed.");
        return false;
    }
    // The sequence number is the explicit nonce.
    if (!out.append(p.m_seqNum, 8) ||
        !p.m_crypt->encryptSegment(&p.m_cryptContext, p.m_symSettings, data, len, out, log)) {
        log.logError("Failed to encrypt TLS fragment");
        return false;
    }
    if (!p.m_crypt->gcm_encrypt_finalize(&p.m_cryptContext, p.m_symSettings, log)) {
        log.logError("TLS gcm_encrypt_finalize failed.");
        return false;
    }
    return appendTag(p, out, "GCM auth tag is not 16 bytes.", log);
}

// No part of the nonce is sent, since both ends derive it from the sequence number. The fragment
// grows by the tag alone: 100 bytes become 116.
bool sealChaChaPoly(TlsSecurityParams &p, int32_t type, int32_t major, int32_t minor, const unsigned char *data,
                    uint32_t len, DataBuffer &out, LogBase &log)
{
    if (!TlsRecordProtection::makeChaChaNonce(p, log))
        return false;
    TlsRecordProtection::setAeadData(p, type, major, minor, len);
    // The nonce is new for each record, so the cipher is initialised again each time.
    if (!p.m_crypt->initCrypt(true, p.m_symSettings, &p.m_cryptContext, log) ||
        !p.m_crypt->aead_encrypt_setup(&p.m_cryptContext, p.m_symSettings, log)) {
        log.logError("TLS aead_encrypt_setup failed.");
        return false;
    }
    if (!p.m_crypt->encryptSegment(&p.m_cryptContext, p.m_symSettings, data, len, out, log)) {
        log.logError("Failed to encrypt TLS fragment.");
        return false;
    }
    if (!p.m_crypt->aead_encrypt_finalize(&p.m_cryptContext, p.m_symSettings, log)) {
        log.logError("TLS aead_encrypt_finalize failed.");
        return false;
    }
    return appendTag(p, out, "AEAD auth tag is not 16 bytes.", log);
}

// CBC and stream suites: [explicit IV] ‖ data ‖ MAC [‖ padding], then encrypted.
bool sealMacThenEncrypt(TlsSecurityParams &p, int32_t type, int32_t major, int32_t minor,
                        const unsigned char *data, uint32_t len, DataBuffer &out, LogBase &log)
{
    const bool cbc = p.m_suite.mode == kTlsModeCbc;
    const uint32_t block = uint32_t(p.m_suite.recordIvLen);
    // Explicit IVs start with version 3.2, which is TLS 1.1. For earlier versions nothing is put
    // in front of the data and the chaining block is left as it stands.
    const bool explicitIv = cbc && major == 3 && minor >= 2 && block != 0;
    DataBuffer &f = p.m_fragment;
    f.clearData();
    if (explicitIv && !ZandrelRand::genRandomBytes(block, f)) {
        log.logError("Failed to generate the explicit IV.");
        return false;
    }
    unsigned char mac[48];
    // The MAC covers the data but neither the explicit IV nor the padding. 48 bytes hold the
    // longest one, SHA-384.
    const uint32_t macLen = TlsRecordProtection::computeRecordMac(p, type, major, minor, data, len, mac);
    if (!f.append(data, len) || !f.append(mac, macLen))
        return false;
    if (cbc && block) {
        // The extra 1 is the padding length byte. With 16-byte blocks, an IV of 16, 100 data bytes
        // and a 20-byte MAC make 136; 137 % 16 is 9, so pad is 7 and eight bytes of value 7 fill
        // it to 144. At 143 bytes the remainder is 0, pad drops from 16 to 0 and a single zero
        // byte is added.
        uint32_t pad = block - (f.getSize() + 1) % block;
        if (pad == block)
            pad = 0;
        f.appendCharN(uint8_t(pad), pad + 1);
    }
    // The random first block under a zero chaining block is what goes out as the explicit IV.
    if (explicitIv)
        std::memset(p.m_cryptContext.m_chainBlock, 0, sizeof p.m_cryptContext.m_chainBlock);
    const bool ok = p.m_crypt->encryptSegment(&p.m_cryptContext, p.m_symSettings, f.getData(), f.getSize(), out, log);
    // The scratch buffer held plain text and MAC, so it is wiped whether or not the encryption
    // worked.
    f.secureClear();
    if (!ok)
        log.logError("Failed to encrypt TLS fragment.");
    return ok;
}

} // namespace

// Builds 13 bytes: sequence number, type, version and length. The length is that of the content,
// not of the cipher text, so the opening side first subtracts its overhead of 24 or 16 bytes; a
// different value at either end makes the tag fail.
void TlsRecordProtection::setAeadData(TlsSecurityParams &p, int32_t type, int32_t major, int32_t minor, uint32_t len)
{
    DataBuffer &aad = p.m_symSettings.m_aad;
    aad.clearData();
    aad.append(p.m_seqNum, 8);
    const unsigned char head[5] = {uint8_t(type), uint8_t(major), uint8_t(minor), uint8_t(len >> 8), uint8_t(len)};
    aad.append(head, 5);
}

bool TlsRecordProtection::makeChaChaNonce(TlsSecurityParams &p, LogBase &log)
{
    if (p.m_fixedIv.getSize() != 12) {
        log.logError("m_fixedIv should be 12 bytes");
        return false;
    }
    unsigned char nonce[12] = {};
    // The sequence number fills the last eight bytes, so the first four bytes of the nonce are
    // those of the fixed IV unchanged.
    std::memcpy(nonce + 4, p.m_seqNum, 8);
    for (uint32_t i = 0; i < 12; ++i)
        nonce[i] ^= p.m_fixedIv.getData()[i];
    p.m_nonce.setData(nonce, 12);
    p.m_symSettings.setIv(nonce, 12);
    return true;
}

bool TlsRecordProtection::encryptFragment(TlsSecurityParams &p, int32_t type, int32_t major, int32_t minor,
                                          const unsigned char *data, uint32_t &len, DataBuffer &out, LogBase &log)
{
    // An empty record is valid; a missing buffer with a length is not.
    static const unsigned char kNothing = 0;
    if (!data && len) {
        log.logError("Nothing to TLS encrypt.");
        return false;
    }
    if (!data)
        data = &kNothing;
    // The caller's buffer may already hold bytes, in sealRecord the 5-byte header. On failure only
    // what was added after this point is taken off again.
    const uint32_t before = out.getSize();
    bool ok;
    if (!p.m_cipherActive)
        ok = out.append(data, len);
    else if (!p.m_crypt)
        ok = false;
    else if (p.m_suite.mode == kTlsModeGcm)
        ok = sealGcm(p, type, major, minor, data, len, out, log);
    else if (p.m_suite.mode == kTlsModeChaChaPoly)
        ok = sealChaChaPoly(p, type, major, minor, data, len, out, log);
    else
        ok = sealMacThenEncrypt(p, type, major, minor, data, len, out, log);
    if (!ok)
        out.shorten(out.getSize() - before);
    len = ok ? out.getSize() - before : 0;
    return ok;
}

bool TlsRecordProtection::sealRecord(TlsSecurityParams &p, int32_t type, int32_t major, int32_t minor,
                                     const unsigned char *data, uint32_t len, LogBase &log)
{
    DataBuffer &rec = p.m_recordOut;
    rec.clearData();
    if (len > kTlsMaxFragment) {
        log.logError("TLS record data is longer than 16384 bytes.");
        return false;
    }
    // Checked before anything is sealed: a counter that wrapped would repeat numbers, and with
    // them the AEAD nonces, under the same key.
    if (p.seqNum() == UINT64_MAX) {
        log.logError("TLS record sequence number exhausted.");
        return false;
    }
    // The two length bytes stay zero until the protected size is known.
    const unsigned char head[5] = {uint8_t(type), uint8_t(major), uint8_t(minor), 0, 0};
    rec.append(head, 5);
    uint32_t n = len;
    if (!encryptFragment(p, type, major, minor, data, n, rec, log)) {
        rec.clearData();
        return false;
    }
    // n is now the protected length. A full GCM record has 16384 + 24 = 16408 bytes, written as
    // 0x40 0x18. The data pointer is fetched only now because appending may have moved the buffer.
    rec.getData()[3] = uint8_t(n >> 8);
    rec.getData()[4] = uint8_t(n);
    // Comes last because the MAC, the additional data and the nonces all read the current number.
    // A record that could not be sealed does not use one up.
    p.nextSeqNum();
    return true;
}
