// The OAuth 1.0a parameter set of an HTTP client (RFC 5849) and its signing:
// the signature base string, the signature, the Authorization parameter text
// and a URL with the parameters.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZandrelQSorter.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/rsa/RsaKey.h"

class OAuth1Params : public ZandrelQSorter {
public:
    OAuth1Params();
    // Orders StringPair slots by name, then value, byte-wise; the mode is ignored.
    int compare(int mode, const void *a, const void *b) override;
    ~OAuth1Params() override;
    OAuth1Params(const OAuth1Params &) = delete;
    OAuth1Params &operator=(const OAuth1Params &) = delete;

    // Adds one request parameter; null texts add nothing. False when it cannot be stored.
    bool addParam(const char *name, const char *value);
    // The timestamp becomes now in seconds since 1970.
    void genTimestamp();
    // The nonce: 2n upper-case hex digits from the SHA-1 of the timestamp and 16
    // random bytes (n from 1, at most 2048); false for n below 1 or no randomness.
    bool genNonce(int n, LogBase &log);
    // Computes the outputs from the inputs; false for an unusable signature method or key.
    bool oauth1_generate(LogBase &log);

    // --- Inputs ---
    StringBuffer m_verb;
    StringBuffer m_version;
    StringBuffer m_baseUrl;
    ExtPtrArray m_extraParams; // owned StringPair items
    StringBuffer m_realm;
    StringBuffer m_consumerKey;
    StringBuffer m_consumerSecret;
    StringBuffer m_token;
    StringBuffer m_tokenSecret;
    StringBuffer m_signatureMethod;
    StringBuffer m_timestamp;
    StringBuffer m_nonce;
    StringBuffer m_callback;
    StringBuffer m_verifier;
    DataBuffer m_rsaKey; // DER of the private key for the "RSA-" methods
    rsa_key m_rsaSigningKey; // that key parsed by the client, which can read DER

    // --- Outputs ---
    StringBuffer m_signatureBaseString;
    StringBuffer m_hmacKey;
    StringBuffer m_signature;
    StringBuffer m_normalizedParams;
    StringBuffer m_encodedSignature;
    StringBuffer m_headerParams;
    StringBuffer m_signedUrl;

private:
    void clearOutputs();
    bool collectParams(ExtPtrArray &list);
    bool sign(LogBase &log);
    bool signHmac(int hashId);
    bool signRsa(LogBase &log);
    void writeUrlAndHeader(const ExtPtrArray &list);
};
