// The SSH data types of RFC 4251 section 5: writers append fields to a
// buffer, readers take them from a payload at an index that moves forward
// on success. Also the RSA and DSA key blobs of RFC 4253 6.6.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/CoreTypes.h"

class ExtPtrArray;
class ZandrelBignum;
class mp_int;
class _zdIoParams;
class _zdPublicKey;

class SshMessage {
public:
    virtual ~SshMessage() = default;

    static constexpr uint32_t kMaxTextString = 65000;
    static constexpr uint32_t kMaxBinaryString = 99000000;

    // --- Writers ---
    static void packBool(bool flag, DataBuffer &out);
    static void packUint32(uint32_t value, DataBuffer &out);
    static void packUint64(uint64_t value, DataBuffer &out);
    // The text up to its NUL; null writes an empty string.
    static void packString(const char *text, DataBuffer &out);
    static void packSb(const StringBuffer &sb, DataBuffer &out);
    static void packDb(const DataBuffer &db, DataBuffer &out);
    static void packBytes(const void *bytes, uint32_t n, DataBuffer &out);
    // The text in the named charset ("" or "utf-8", "ansi", or a code page name).
    static void packXString(XString &text, const StringBuffer &charset, DataBuffer &out);
    static bool packBignum(const ZandrelBignum &num, DataBuffer &out);
    // An mpint of a non-negative big-endian magnitude.
    static void packMpintBytes(const unsigned char *bytes, uint32_t n, DataBuffer &out);

    // --- Readers: (payload, index in/out, output) ---
    static bool parseByte(const DataBuffer &msg, uint32_t &idx, unsigned char &out);
    static bool parseBool(const DataBuffer &msg, uint32_t &idx, bool &out);
    static bool parseUint32(const DataBuffer &msg, uint32_t &idx, uint32_t &out);
    static bool parseUint64(const DataBuffer &msg, uint32_t &idx, uint32_t &low, uint32_t &high);
    // n raw bytes, no length field.
    static bool parseBytes(const DataBuffer &msg, uint32_t &idx, uint32_t n, DataBuffer &out);
    // A text string of at most 65,000 bytes; no log.
    static bool parseString(const DataBuffer &msg, uint32_t &idx, StringBuffer &out);
    static bool parseXString(const DataBuffer &msg, uint32_t &idx, XString &out);
    // A binary string of at most 99,000,000 bytes, appended to out.
    static bool parseBinaryString(const DataBuffer &msg, uint32_t &idx, DataBuffer &out, LogBase &log);
    static bool skipBinaryString(const DataBuffer &msg, uint32_t &idx, LogBase &log);
    static bool parseBinaryStringToOutput(const DataBuffer &msg, uint32_t &idx, _zdOutput &sink, _zdIoParams &io,
                                          uint32_t &count, LogBase &log);
    static bool parseMpint(const DataBuffer &msg, uint32_t &idx, mp_int &out, LogBase &log);
    static bool parseBignum(const DataBuffer &msg, uint32_t &idx, ZandrelBignum &out, LogBase &log);
    // Names split at ',' into new StringBuffer items (quotes and backslashes honoured).
    static bool parseNameList(const DataBuffer &msg, uint32_t &idx, ExtPtrArray &names);
    static bool parseNameListSb(const DataBuffer &msg, uint32_t &idx, ExtPtrArray &names, StringBuffer &text);
    // Names of a UTF-8 list as new XString items.
    static bool parseNameListXs(const DataBuffer &msg, uint32_t &idx, ExtPtrArray &names);
    // A name-list's text split at ',' (empty names dropped), and joined back.
    static std::vector<std::string> splitNameList(const char *text);
    static std::string joinNameList(const std::vector<std::string> &names);

    // --- Key blobs (lib/net/ssh/SshKeyBlobs.cpp) ---
    static bool keyToPublicKeyBlob(_zdPublicKey &key, DataBuffer &out, LogBase &log);
    static bool keyToPrivateKeyBlob(_zdPublicKey &key, DataBuffer &out, LogBase &log);
    // Replaces the held key with the one the blobs describe ("ssh-rsa" or
    // "ssh-dss"); on failure the holder is left empty.
    static bool publicKeyBlobsToKey(const DataBuffer &publicBlob, const DataBuffer &privateBlob, bool publicOnly,
                                    _zdPublicKey &key, LogBase &log);

    // --- Fingerprints (lib/net/ssh/SshFingerprints.cpp) ---
    // "<type> <bits> <MD5 of the blob in colon-separated lower-case hex>", appended.
    static void md5Fingerprint(const char *type, uint32_t bits, const DataBuffer &blob, StringBuffer &out);
    // The colon-separated hex part alone, appended.
    static void md5FingerprintHex(const DataBuffer &blob, StringBuffer &out);
    // "SHA256:" and the unpadded base64 of the blob's SHA-256, as ssh-keygen -l prints it.
    static void sha256Fingerprint(const DataBuffer &blob, StringBuffer &out);

private:
    // Steps 1 to 5 of the binary string reads: the string's position and length.
    static bool locateBinaryString(const DataBuffer &msg, uint32_t &idx, uint32_t &start, uint32_t &len, LogBase &log);
};
