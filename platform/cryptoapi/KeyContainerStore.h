#pragma once
// Key containers of the CryptoAPI stand-in: one folder per container, holding
// at most one exchange and one signature key. Nothing here parses a key; the
// key files carry the bytes lib/pki/capi gives them.
//
// Layout under the crypto folder (see CryptoStorage.h; folders 0700, files 0600):
//   keys/{user,machine}/<escaped name>/name           the name as given
//   keys/{user,machine}/<escaped name>/exchange.key   'E' or 'N' (exportable or not), then PKCS#8 DER
//   keys/{user,machine}/<escaped name>/signature.key  the same for the signature key
// A container is there when its folder holds its name file: it is made under
// a hidden name and renamed into place whole. A folder without its name file
// (left by a creator killed under older code) is no container: listing and
// opening pass it over, creation replaces it, deletion removes it and reports
// it absent. Names compare without regard to ASCII case.
// The keys are not encrypted: an unattended process has no secret that a key
// stored beside them would not give away, so owner-only modes are the
// protection (as for OpenSSH identity files), and a key file that others may
// read or that another user owns is refused rather than used.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cryptoapi::keystore {

enum class KeyKind { Exchange, Signature };

struct StoredKey {
    std::string der; // PKCS#8 PrivateKeyInfo
    bool exportable = false;
};

// The container's folder; nothing without a crypto folder or for an empty name.
std::optional<std::string> containerFolder(bool machine, const std::string &name);

bool containerExists(bool machine, const std::string &name);

// Status codes: 0, or the NTE_* / Win32 code the acquiring call reports.
uint32_t createContainer(bool machine, const std::string &name); // NTE_EXISTS when it is there
// Deletion renames the container to a hidden name in one step (a failed call
// changes nothing), then empties and removes it, with whatever else it holds.
uint32_t deleteContainer(bool machine, const std::string &name); // NTE_BAD_KEYSET when it is not

// The names as created, sorted; none when the key set has no folder.
std::vector<std::string> listContainers(bool machine);

// NTE_NO_KEY when the container holds no key of that kind; NTE_BAD_KEYSET when
// the container is gone, deleted by another process during the call too;
// ERROR_ACCESS_DENIED for a file others may read.
uint32_t readKey(bool machine, const std::string &name, KeyKind kind, StoredKey &out);
uint32_t writeKey(bool machine, const std::string &name, KeyKind kind, const StoredKey &key);

inline constexpr uint32_t NTE_NO_KEY_CODE = 0x8009000D;
inline constexpr uint32_t NTE_EXISTS_CODE = 0x8009000F;
inline constexpr uint32_t NTE_BAD_KEYSET_CODE = 0x80090016;

} // namespace cryptoapi::keystore
