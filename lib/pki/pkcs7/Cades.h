// The CAdES options of new signatures: the signing-certificate attribute
// (CAdES-BES) and, with a policy, the signature-policy attribute (CAdES-EPES).
// Plain values, set before signing by the one thread that signs.
#pragma once

#include "core/strings/XString.h"

class LogBase;

class _clsCades {
public:
    _clsCades() = default;
    virtual ~_clsCades() = default;
    _clsCades(const _clsCades &) = delete;
    _clsCades &operator=(const _clsCades &) = delete;

    bool isCadesEnabled() const { return cadesEnabled; }
    void setCadesEnabled(bool on) { cadesEnabled = on; }
    void getPolicyId(XString &out) { out.copyFromX(policyId); }
    void setPolicyId(XString &text) { policyId.copyFromX(text); }
    void getPolicyUri(XString &out) { out.copyFromX(policyUri); }
    void setPolicyUri(XString &text) { policyUri.copyFromX(text); }
    void getPolicyHash(XString &out) { out.copyFromX(policyHash); }
    void setPolicyHash(XString &text) { policyHash.copyFromX(text); }
    // CAdES on with both a policy id and a policy URI.
    bool isEpesEnabled();
    // For a signer whose key only CryptoAPI can use: those signatures carry no CAdES attributes.
    static void logMsCryptoRefusal(LogBase &log);

    bool cadesEnabled = false;
    XString policyId;
    XString policyUri;
    XString policyHash;
};
