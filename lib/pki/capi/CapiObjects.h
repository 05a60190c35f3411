// The objects behind the stand-in's handles: a certificate context record
// (reference counted, its CERT_CONTEXT first so a PCCERT_CONTEXT leads back
// to it) and a store (named by a handle-table id, holding one reference to
// each of its certificates).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pki/capi/CapiTypes.h"
#include "pki/capi/HandleTable.h"

namespace capi {

struct CapiCert {
    CERT_CONTEXT ctx{};
    CERT_INFO info{};
    std::string der;
    std::string serialLe;
    std::string sigOid, keyOid;
    std::vector<std::string> extOids;
    std::vector<CERT_EXTENSION> exts;
    std::map<DWORD, std::string> props; // stored forms
    std::string thumbHex;               // the file name in a folder store
    // Read once at parse: searches by key identifier compare them for every
    // certificate of a store, the CA bundle's among them.
    std::string subjectKeyId, authorityKeyId;
    std::atomic<int> refs{1};

    // Parses DER into the record; false for anything but a certificate.
    bool parse(const unsigned char *bytes, uint32_t n);
    // The properties as stored beside the DER, and back.
    std::string encodeProps() const;
    void decodeProps(const std::string &text);
};

CapiCert *certOf(PCCERT_CONTEXT ctx);
CapiCert *newCert(const unsigned char *der, uint32_t n); // null (last error set) when not a certificate
void releaseCert(CapiCert *c);

enum class StoreKind { Memory, System, File };

struct CapiStore {
    static constexpr HandleKind kHandleKind = HandleKind::Store;
    CapiStore() = default;
    CapiStore(const CapiStore &) = delete;
    CapiStore &operator=(const CapiStore &) = delete;
    ~CapiStore(); // lets go of its certificates

    HCERTSTORE self = nullptr; // its own handle, which its certificates carry
    StoreKind kind = StoreKind::Memory;
    bool readOnly = false;
    bool machine = false;
    std::string folder;   // a system store's folder
    std::string filePath; // a file store's PEM file
    std::vector<CapiCert *> certs;
    std::vector<CapiCert *> bundle; // the CA bundle, for the ROOT stores: never written
    HCERTSTORE bundleStore = nullptr; // the shared store that holds them, one reference
    size_t lastEnumerated = 0;      // where enumeration's last answer stood, under lock
    std::mutex lock;
};

// The store a handle names, kept alive for the caller; null (last error
// E_INVALIDARG) for a handle that is not a live store.
std::shared_ptr<CapiStore> storeOf(HCERTSTORE store);

// Writes a system store's copy of one certificate (DER and properties).
bool persistCert(CapiStore &store, CapiCert &c);

} // namespace capi
