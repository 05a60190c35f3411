// The crypt32 message calls of the stand-in that open enveloped data: the
// one-call CryptDecryptMessage and the step-by-step CryptMsg* decoder, over
// the library's PKCS#7 code, with the recipient's key taken from its key
// container (the key never leaves the stand-in).
#pragma once

#include "pki/capi/Advapi32.h"
#include "pki/capi/CapiTypes.h"

namespace capi {

// An id of the stand-in's handle table (HandleTable.h), never an address.
using HCRYPTMSG = void *;

inline constexpr DWORD CMSG_TYPE_PARAM = 1;
inline constexpr DWORD CMSG_CONTENT_PARAM = 2;
inline constexpr DWORD CMSG_INNER_CONTENT_TYPE_PARAM = 4;
inline constexpr DWORD CMSG_RECIPIENT_INFO_PARAM = 19;
inline constexpr DWORD CMSG_CTRL_DECRYPT = 2;
inline constexpr DWORD CMSG_DATA = 1;
inline constexpr DWORD CMSG_SIGNED = 2;
inline constexpr DWORD CMSG_ENVELOPED = 3;

inline constexpr DWORD CRYPT_E_MSG_ERROR = 0x80091001;
inline constexpr DWORD CRYPT_E_INVALID_MSG_TYPE = 0x80091004;
inline constexpr DWORD CRYPT_E_INVALID_INDEX = 0x80091008;
inline constexpr DWORD CRYPT_E_NOT_DECRYPTED = 0x8009100C;
inline constexpr DWORD CRYPT_E_STREAM_MSG_NOT_READY = 0x80091010;
inline constexpr DWORD CRYPT_E_NO_DECRYPT_CERT = 0x8009200C;
inline constexpr DWORD CRYPT_E_UNKNOWN_ALGO = 0x80091002;

struct CRYPT_DECRYPT_MESSAGE_PARA {
    DWORD cbSize;
    DWORD dwMsgAndCertEncodingType;
    DWORD cCertStore;
    HCERTSTORE *rghCertStore;
};

struct CMSG_CTRL_DECRYPT_PARA {
    DWORD cbSize;
    HCRYPTPROV hCryptProv;
    DWORD dwKeySpec;
    DWORD dwRecipientIndex;
};

// Finds a recipient whose certificate (with its key) is in one of the stores
// and decrypts; the content into out (two-call sizing), the recipient's
// context through xchgCert when asked (the caller frees it).
BOOL CryptDecryptMessage(const CRYPT_DECRYPT_MESSAGE_PARA *para, const BYTE *blob, DWORD len, BYTE *out,
                         DWORD *outLen, PCCERT_CONTEXT *xchgCert);

// Type 0: taken from the data. Only whole messages (no streaming).
HCRYPTMSG CryptMsgOpenToDecode(DWORD encoding, DWORD flags, DWORD msgType, HCRYPTPROV_LEGACY prov,
                               void *recipientInfo, void *streamInfo);
BOOL CryptMsgUpdate(HCRYPTMSG msg, const BYTE *data, DWORD len, BOOL final);
// CMSG_TYPE_PARAM (a DWORD), CMSG_INNER_CONTENT_TYPE_PARAM (the OID text),
// CMSG_RECIPIENT_INFO_PARAM (a CERT_INFO with issuer and serial number),
// CMSG_CONTENT_PARAM (the content once decrypted).
BOOL CryptMsgGetParam(HCRYPTMSG msg, DWORD paramType, DWORD index, void *data, DWORD *len);
BOOL CryptMsgControl(HCRYPTMSG msg, DWORD flags, DWORD ctrlType, const void *para);
BOOL CryptMsgClose(HCRYPTMSG msg);

// --- Making enveloped data (CryptEncryptMessage.cpp) ---

struct CRYPT_ENCRYPT_MESSAGE_PARA {
    DWORD cbSize;
    DWORD dwMsgEncodingType;
    HCRYPTPROV_LEGACY hCryptProv;
    CRYPT_ALGORITHM_IDENTIFIER ContentEncryptionAlgorithm;
    void *pvEncryptionAuxInfo;
    DWORD dwFlags;
    DWORD dwInnerContentType;
};

struct CMSG_RC4_AUX_INFO {
    DWORD cbSize;
    DWORD dwBitLen;
};

struct CRYPT_RC2_CBC_PARAMETERS {
    DWORD dwVersion;
    BOOL fIV;
    BYTE rgbIV[8];
};

inline constexpr const char *szOID_RSA_signingTime = "1.2.840.113549.1.9.5";
inline constexpr const char *szOID_RSA_RC2CBC = "1.2.840.113549.3.2";
inline constexpr const char *szOID_RSA_RC4 = "1.2.840.113549.3.4";

// An EnvelopedData for the recipients, the content key encrypted to each one's
// RSA key; the cipher by its OID (RC2 taking its key length from the RC2
// parameters, RC4 from the auxiliary record). Two-call sizing.
BOOL CryptEncryptMessage(const CRYPT_ENCRYPT_MESSAGE_PARA *para, DWORD recipientCount,
                         PCCERT_CONTEXT *recipients, const BYTE *data, DWORD len, BYTE *out, DWORD *outLen);

// The DER of a signing time (a FILETIME), of RC2-CBC parameters
// (CRYPT_RC2_CBC_PARAMETERS) or of an OCTET STRING (X509_OCTET_STRING, a
// CRYPT_DATA_BLOB). structType is an OID text or one of the small numbers.
BOOL CryptEncodeObject(DWORD encoding, const char *structType, const void *structInfo, BYTE *encoded, DWORD *len);

// --- Signed data (CryptSignMessage.cpp, CryptVerifyMessage.cpp) ---

inline constexpr DWORD CRYPT_E_NO_SIGNER = 0x8009200E;
inline constexpr DWORD NTE_BAD_SIGNATURE = 0x80090006;

struct CRYPT_ATTRIBUTE {
    LPSTR pszObjId;
    DWORD cValue;
    CRYPT_DATA_BLOB *rgValue;
};

struct CRYPT_SIGN_MESSAGE_PARA {
    DWORD cbSize;
    DWORD dwMsgEncodingType;
    PCCERT_CONTEXT pSigningCert;
    CRYPT_ALGORITHM_IDENTIFIER HashAlgorithm;
    void *pvHashAuxInfo;
    DWORD cMsgCert;
    PCCERT_CONTEXT *rgpMsgCert;
    DWORD cMsgCrl;
    void **rgpMsgCrl;
    DWORD cAuthAttr;
    CRYPT_ATTRIBUTE *rgAuthAttr;
    DWORD cUnauthAttr;
    CRYPT_ATTRIBUTE *rgUnauthAttr;
    DWORD dwFlags;
    DWORD dwInnerContentType;
};

struct CRYPT_VERIFY_MESSAGE_PARA {
    DWORD cbSize;
    DWORD dwMsgAndCertEncodingType;
    HCRYPTPROV_LEGACY hCryptProv;
    void *pfnGetSignerCertificate;
    void *pvGetArg;
};

// A SignedData over the blocks (joined) signed with the signing certificate's
// key container; the message certificates go with it. The signing time is
// always among the signed attributes. Two-call sizing.
BOOL CryptSignMessage(const CRYPT_SIGN_MESSAGE_PARA *para, BOOL detached, DWORD count, const BYTE *const *blocks,
                      const DWORD *sizes, BYTE *out, DWORD *outLen);
// Verifies every signer of an opaque message against the certificates it
// carries; the content (two-call sizing) and the signer's context (the
// caller frees it) come back.
BOOL CryptVerifyMessageSignature(const CRYPT_VERIFY_MESSAGE_PARA *para, DWORD signerIndex, const BYTE *signedBlob,
                                 DWORD len, BYTE *content, DWORD *contentLen, PCCERT_CONTEXT *signer);
// The same for a detached signature over the blocks; CRYPT_E_NO_SIGNER past the last signer.
BOOL CryptVerifyDetachedMessageSignature(const CRYPT_VERIFY_MESSAGE_PARA *para, DWORD signerIndex,
                                         const BYTE *signature, DWORD len, DWORD count, const BYTE *const *blocks,
                                         const DWORD *sizes, PCCERT_CONTEXT *signer);

} // namespace capi
