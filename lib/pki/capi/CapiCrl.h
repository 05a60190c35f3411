// A certificate revocation list as the revocation check reads it: the
// signed parts, the issuer, the update times and the listed serial numbers.
// It holds its own copy of the DER, which every slice points into, so it is
// neither copied nor moved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pki/capi/CapiTypes.h"
#include "pki/x509/CertDerParts.h"

namespace capi {

struct CapiCrl {
    struct Entry {
        std::string serial; // the INTEGER's content bytes, most significant first
        DWORD reason = 0;   // the entry's reason code (0 when it names none)
    };

    CapiCrl() = default;
    CapiCrl(const CapiCrl &) = delete;
    CapiCrl &operator=(const CapiCrl &) = delete;

    // DER, or the PEM form of an "X509 CRL" block; false for anything else.
    bool parse(const std::string &bytes);
    // The entry for a certificate's serial number (least significant byte first), or null.
    const Entry *find(const CRYPT_INTEGER_BLOB &serialLe) const;

    std::string der;
    CertDerParts parts; // tbs, both AlgorithmIdentifiers and the signature
    std::string sigOid;
    DerSlice issuer;    // the whole Name element
    FILETIME thisUpdate{};
    FILETIME nextUpdate{};
    bool hasNextUpdate = false;
    // A delta CRL, a distribution-point scope or another critical extension
    // this check does not read: the list cannot stand for all revocations.
    bool partialScope = false;
    std::vector<Entry> entries;
};

} // namespace capi
