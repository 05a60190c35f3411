// The cipher and MAC tables of the binary packet layer.
#include "net/ssh/SshAlgorithms.h"

#include <strings.h>

#include "crypto/cipher/Crypt.h"
#include "crypto/cipher/SymSettings.h"
#include "crypto/hash/HashRegistry.h"

namespace {

// Keeps one constant row per cipher and per MAC and hands out pointers to those rows. Lookup by id
// indexes the table directly, so the row order has to match the enum values; lookup by name scans
// the rows through byName. The pointers refer to static storage and are not to be freed. A row
// added without raising the count fails to compile, while a count raised without a row leaves a
// zeroed row whose null name would reach strcasecmp.
const SshCipherInfo kCiphers[kSshCipherCount] = {
    {kSshCipherNone, "none", 8, 16, 16, kCipherNone, 0, kModeCbc, "NONE"},
    {kSshAes256Cbc, "aes256-cbc", 16, 16, 32, kCipherAes, 256, kModeCbc, "AES 256 CBC"},
    {kSshAes128Cbc, "aes128-cbc", 16, 16, 16, kCipherAes, 128, kModeCbc, "AES 128 CBC"},
    {kSshTwofish256Cbc, "twofish256-cbc", 16, 16, 32, kCipherTwofish, 256, kModeCbc, "Twofish 256"},
    {kSshTwofish128Cbc, "twofish128-cbc", 16, 16, 16, kCipherTwofish, 128, kModeCbc, "Twofish 128"},
    {kSshBlowfishCbc, "blowfish-cbc", 8, 8, 16, kCipherBlowfish, 128, kModeCbc, "Blowfish 128"},
    {kSsh3desCbc, "3des-cbc", 8, 8, 24, kCipherDes, 192, kModeCbc, "3DES"},
    {kSshArcfour128, "arcfour128", 8, 0, 16, kCipherArc4, 128, kModeCbc, "arcfour128"},
    {kSshArcfour256, "arcfour256", 8, 0, 32, kCipherArc4, 256, kModeCbc, "arcfour256"},
    {kSshAes256Ctr, "aes256-ctr", 16, 16, 32, kCipherAes, 256, kModeCtr, "AES 256 CTR"},
    {kSshAes128Ctr, "aes128-ctr", 16, 16, 16, kCipherAes, 128, kModeCtr, "AES 128 CTR"},
    {kSshAes192Ctr, "aes192-ctr", 16, 16, 24, kCipherAes, 192, kModeCtr, "AES 192 CTR"},
    {kSshAes192Cbc, "aes192-cbc", 16, 16, 24, kCipherAes, 192, kModeCbc, "AES 192 CBC"},
    {kSshChachaPoly, "chacha20-poly1305@openssh.com", 8, 0, 64, 0, 0, 0, "chacha20-poly1305@openssh.com"},
};

// macLen and keyLen differ where the tag is cut: hmac-sha1-96 sends 12 bytes but still takes the
// 20-byte key and the hash of hmac-sha1.
const SshMacInfo kMacs[kSshMacCount] = {
    {kSshMacNone, "none", 0, 0, kHashInvalid},
    {kSshHmacSha1, "hmac-sha1", 20, 20, kHashSha1},
    {kSshHmacMd5, "hmac-md5", 16, 16, kHashMd5},
    {kSshHmacSha256, "hmac-sha2-256", 32, 32, kHashSha256},
    {kSshHmacSha512, "hmac-sha2-512", 64, 64, kHashSha512},
    {kSshHmacRipemd160, "hmac-ripemd160", 20, 20, kHashRipemd160},
    {kSshHmacSha1_96, "hmac-sha1-96", 12, 20, kHashSha1},
};

// N is deduced from the array, so the scan follows the table's size by itself.
template <class T, uint32_t N> const T *byName(const T (&table)[N], const char *name)
{
    if (!name)
        return nullptr;
    for (const T &row : table)
        if (strcasecmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

} // namespace

// Id 9 gives the aes256-ctr row; id 14 equals the count and gives null.
const SshCipherInfo *SshAlgorithms::cipher(uint32_t id) { return id < kSshCipherCount ? &kCiphers[id] : nullptr; }

const SshMacInfo *SshAlgorithms::mac(uint32_t id) { return id < kSshMacCount ? &kMacs[id] : nullptr; }

const SshCipherInfo *SshAlgorithms::cipherByName(const char *name) { return byName(kCiphers, name); }

const SshMacInfo *SshAlgorithms::macByName(const char *name) { return byName(kMacs, name); }
