// PKCS#7 work and raw signatures handed to the CryptoAPI message and hash
// functions, with keys held by the system's key containers. All static.
#pragma once

#include "pki/capi/Advapi32.h"

class Certificate;
class DataBuffer;
class LogBase;

class _zdMsCrypto {
public:
    virtual ~_zdMsCrypto() = default;

    // The TLS client's signature over MD5 || SHA-1 (36 bytes) with the
    // certificate's key container; sig most significant byte first.
    static bool msRsaSignHash(Certificate &cert, bool machineKeyset, const DataBuffer &hash, DataBuffer &sig,
                              LogBase &log);
};
