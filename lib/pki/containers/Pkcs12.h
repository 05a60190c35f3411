// The password side of PKCS#12 (RFC 7292): the key derivation of appendix B,
// the password-based encryption built on it, and the check of a PFX's
// MacData. The container itself (reading and writing PFX files) comes with
// the PKCS#12 reader; these routines are what it and the PKCS#7 layer share.
#pragma once

#include <cstdint>

class DataBuffer;
class LogBase;
class XString;

class Pkcs12 {
public:
    virtual ~Pkcs12() = default;

    // ID bytes of the derivation: cipher key, IV, MAC key.
    enum : unsigned char { kIdKey = 1, kIdIv = 2, kIdMac = 3 };

    // Exactly n bytes into out (emptied first). The password takes part whole
    // (its UTF-16BE form with the two-byte terminator); with cutForm, only its
    // first 64 bytes, as files written by the old rule derived their keys.
    // nullPassword with an empty password: no password bytes at all.
    static bool deriveKey(XString &password, bool nullPassword, const DataBuffer &salt, unsigned char id,
                          int iterations, const char *hashName, uint32_t n, DataBuffer &out, LogBase &log,
                          bool cutForm = false);

    // CBC (or ARC4) under the derived key and IV; the padding must check. A
    // password that fails and is longer than 31 characters is tried once more
    // in the cut form. A null password means the null-password flag.
    static bool decryptPkcs12(const char *passwordUtf8, const char *hashName, int cipherId, int keyBits,
                              const DataBuffer &salt, int iterations, DataBuffer &in, DataBuffer &out,
                              LogBase &log);
    // ivLen 1 or less: no IV is derived (ARC4).
    static bool encryptPkcs12(XString &password, const char *hashName, int cipherId, int keyBits, int ivLen,
                              const DataBuffer &salt, int iterations, DataBuffer &in, DataBuffer &out,
                              LogBase &log);

    // The MAC check, retried with no password bytes when the password is empty.
    static bool verifyMacWithNullRetry(const DataBuffer &pfxDer, const char *passwordUtf8, bool &usedNullPassword,
                                       LogBase &log);
    static bool verifyHmacIntegrity(const DataBuffer &pfxDer, const char *passwordUtf8, bool nullPassword,
                                    LogBase &log);

    // More than 31 characters: the old rule cut such a password, so a failure retries the cut form.
    static bool isCutByOldRule(XString &password);

private:
    static bool cryptOnce(bool encrypting, XString &password, bool nullPassword, bool cutForm, const char *hashName,
                          int cipherId, int keyBits, int ivLen, const DataBuffer &salt, int iterations,
                          DataBuffer &in, DataBuffer &out, LogBase &log);
};
