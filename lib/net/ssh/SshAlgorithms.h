// The cipher and MAC ids of the binary packet layer with their names and
// sizes: one table each, looked up by id or by name.
#pragma once

#include <cstdint>

enum : uint32_t {
    kSshCipherNone = 0,
    kSshAes256Cbc = 1,
    kSshAes128Cbc = 2,
    kSshTwofish256Cbc = 3,
    kSshTwofish128Cbc = 4,
    kSshBlowfishCbc = 5,
    kSsh3desCbc = 6,
    kSshArcfour128 = 7,
    kSshArcfour256 = 8,
    kSshAes256Ctr = 9,
    kSshAes128Ctr = 10,
    kSshAes192Ctr = 11,
    kSshAes192Cbc = 12,
    kSshChachaPoly = 13,
    kSshCipherCount = 14,
};

enum : uint32_t {
    kSshMacNone = 0,
    kSshHmacSha1 = 1,
    kSshHmacMd5 = 2,
    kSshHmacSha256 = 3,
    kSshHmacSha512 = 4,
    kSshHmacRipemd160 = 5,
    kSshHmacSha1_96 = 6,
    kSshMacCount = 7,
};

struct SshCipherInfo {
    uint32_t id;
    const char *name;
    uint32_t paddingBlock;
    uint32_t ivLen;
    uint32_t keyLen;
    int32_t cryptId;  // the library cipher that runs it; 0 for chacha20-poly1305
    int32_t keyBits;
    int32_t mode;
    const char *displayName; // as in "Outgoing encryption is now ..."
};

struct SshMacInfo {
    uint32_t id;
    const char *name;
    uint32_t macLen;
    uint32_t keyLen;
    int32_t hashId;
};

class SshAlgorithms {
public:
    virtual ~SshAlgorithms() = default;
    // Null for an id outside the table.
    static const SshCipherInfo *cipher(uint32_t id);
    static const SshMacInfo *mac(uint32_t id);
    // Case-insensitive; null for a name that is none of the table's.
    static const SshCipherInfo *cipherByName(const char *name);
    static const SshMacInfo *macByName(const char *name);
};
