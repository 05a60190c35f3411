// What the stand-in's message calls share: the outline of a PKCS#7 message
// (read without decrypting anything) and the opening of an envelope with the
// key of a provider context.
#pragma once

#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "pki/capi/Advapi32.h"

namespace capi::message {

struct Recipient {
    std::string issuerDer; // the issuer Name, whole
    std::string serialBe;  // the serial number's INTEGER content
};

struct Outline {
    DWORD type = 0;            // CMSG_DATA, CMSG_SIGNED, CMSG_ENVELOPED, ...
    std::string innerType;     // an envelope's content type, dotted ("" when the OID is empty)
    std::vector<Recipient> recipients; // key-transport recipients named by issuer and serial
};

// False when the bytes are not a ContentInfo (or an envelope's parts are malformed).
bool readOutline(const BYTE *der, DWORD n, Outline &out);

// Decrypts the envelope for the recipient at index with the context's key
// pair of keySpec. Sets the last error on failure.
bool openEnvelope(const BYTE *der, DWORD n, DWORD recipientIndex, HCRYPTPROV prov, DWORD keySpec, DataBuffer &out);

} // namespace capi::message
