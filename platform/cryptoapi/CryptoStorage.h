#pragma once
// Storage of the CryptoAPI stand-in: certificate stores and the system CA
// bundle. Nothing here parses a certificate; lib/pki/capi does.
//
// Layout under the crypto folder (ZANDREL_CRYPTO_DIR, else
// $XDG_DATA_HOME/zandrel, else ~/.local/share/zandrel; folders 0700):
//   stores/{user,machine}/<store name>/<SHA-1 hex>.cer    one DER certificate
//   stores/{user,machine}/<store name>/<SHA-1 hex>.props  its properties
//   stores/{user,machine}/<store name>/<SHA-1 hex>.crl    one DER CRL
//   registry/<root>/<key path>/...  a registry-provider store on a key, the same
//                                   files as a system store; <root> is one of
//                                   classes, user, machine, users
// Store names are kept lower-cased and escaped as registry key names are.
// The "ROOT" stores also answer the CA bundle: ZANDREL_CA_BUNDLE names it
// (empty for none), else /etc/ssl/certs/ca-certificates.crt.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cryptoapi::storage {

struct StoredCert {
    std::string name;  // the file name without its extension
    std::string der;
    std::string props; // the properties file, as written
};

std::optional<std::string> cryptoFolder();

// The folder of a system store; nothing without a crypto folder.
std::optional<std::string> systemStoreFolder(bool machine, const std::string &storeName);

// The folder of a registry-provider store on a key (root 0-3, its path components).
std::optional<std::string> registryStoreFolder(int root, const std::vector<std::string> &path);

// Reads a file of the storage: opened without following a link and without
// waiting (a FIFO put in its place would block a reader until a writer came),
// and read only when it is a regular file; with ownerOnly, also only when this
// user owns it and group and others have no access. Win32 status: 0,
// ERROR_ACCESS_DENIED for a refused file, else the failed call's code.
uint32_t readStorageFile(const std::string &path, bool ownerOnly, std::string &out);

// Every certificate of a store folder, by file name; a missing folder holds none.
std::vector<StoredCert> loadStoreFolder(const std::string &folder);

// Creates the folder and its parents (0700). Returns a Win32 status.
int32_t makeFolders(const std::string &folder);

// Writes or removes one certificate of a store folder. Win32 status.
int32_t writeStoredCert(const std::string &folder, const StoredCert &cert);
int32_t removeStoredCert(const std::string &folder, const std::string &name);

// Every CRL of a store folder as stored, in file-name order.
std::vector<std::string> loadStoreCrls(const std::string &folder);
// Writes one CRL (name: its SHA-1 in hex). Win32 status.
int32_t writeStoredCrl(const std::string &folder, const std::string &name, const std::string &der);

// The CA bundle's path: ZANDREL_CA_BUNDLE when set (empty for none), else the system's.
std::string caBundlePath();

// The CA bundle's certificates as DER, in file order; none when it is unset,
// empty or unreadable.
std::vector<std::string> caBundleCertificates();

// What tells one state of the bundle file from another: its path, whether it
// is there, its size and modification time.
struct FileStamp {
    std::string path;
    bool present = false;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp caBundleStamp();

// The DER of every block of PEM text with the label ("CERTIFICATE", "X509 CRL").
std::vector<std::string> pemBlocks(const std::string &text, const std::string &label);
std::vector<std::string> pemCertificates(const std::string &text);

} // namespace cryptoapi::storage
