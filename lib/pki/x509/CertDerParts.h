// The raw pieces of a certificate's DER, sliced without decoding values: the
// signed tbsCertificate, both signature AlgorithmIdentifiers and the
// signature bits. Also the certificates of a PKCS#7 SignedData, as their
// original bytes. Only definite lengths are accepted.
#pragma once

#include <cstdint>

#include "pki/asn1/DerCursor.h"

class ExtPtrArray;
class LogBase;


struct CertDerParts {
    DerSlice tbs;        // the whole tbsCertificate element: the signed bytes
    DerSlice innerAlgId; // tbsCertificate.signature, the whole element
    DerSlice outerAlgId; // Certificate.signatureAlgorithm, the whole element
    DerSlice signature;  // the BIT STRING's bytes after the unused-bits byte
    uint8_t signatureUnusedBits = 0; // that byte: a signature is whole bytes, so anything but 0 fails it
    DerSlice subject;    // the subject Name, the whole element
    DerSlice spki;       // subjectPublicKeyInfo, the whole element
    DerSlice keyBits;    // its subjectPublicKey bytes after the unused-bits byte
    DerSlice extensions; // the content of the [3] Extensions SEQUENCE; empty when there are none

    bool split(const unsigned char *der, uint32_t n);
};

namespace certder {

// DataBuffers holding each certificate of the SignedData's [0] set, in order.
bool p7bCertificates(const unsigned char *der, uint32_t n, ExtPtrArray &out, LogBase &log);

} // namespace certder
