// The names a certificate is known by, sliced from its DER for the name
// constraints of the CAs above it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pki/x509/NameDecoding.h"

struct CertDerParts;

// The subject, its alternative names, the emailAddress attributes of the
// subject and, for a leaf without a dNSName, the common names that read as
// host names (as TLS clients still match them), as UTF-8.
struct CertNames {
    DerSlice subject; // the Name element whole
    std::vector<GeneralNameRef> altNames;
    std::vector<DerSlice> subjectEmails;
    std::vector<std::string> hostCommonNames;

    // san: the subjectAltName value, empty for none. False when it or the
    // subject is malformed.
    bool read(const CertDerParts &parts, DerSlice san, bool leaf);
};

// Whether every common name of a subject Name element is text holding no
// NUL: a TLS client matches no other as a host name.
bool commonNamesAreText(DerSlice subject);
