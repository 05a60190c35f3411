// The crypt32 certificate calls of the stand-in, in their Win32 shapes. A
// failing call returns FALSE or null and sets the thread's last error
// (win32::GetLastError). Stores live in platform/cryptoapi; the ROOT stores
// also answer the system CA bundle.
#pragma once

#include "pki/capi/CapiTypes.h"

namespace capi {

// --- Contexts (CertContext.cpp) ---
PCCERT_CONTEXT CertCreateCertificateContext(DWORD encoding, const BYTE *der, DWORD n);
PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT ctx);
BOOL CertFreeCertificateContext(PCCERT_CONTEXT ctx);
// Size first (data null), then the bytes; ERROR_MORE_DATA when the buffer is short.
BOOL CertGetCertificateContextProperty(PCCERT_CONTEXT ctx, DWORD propId, void *data, DWORD *size);
// Null data removes the property. CERT_KEY_PROV_INFO_PROP_ID takes a CRYPT_KEY_PROV_INFO,
// any other id a CRYPT_DATA_BLOB.
BOOL CertSetCertificateContextProperty(PCCERT_CONTEXT ctx, DWORD propId, DWORD flags, const void *data);

// --- Names (CertNameToStr.cpp) ---
// X.500 text of an encoded Name; returns the characters written including the NUL (1 on failure).
DWORD CertNameToStrW(DWORD encoding, const CERT_NAME_BLOB *name, DWORD strType, LPWSTR out, DWORD outChars);

// --- Stores (CertStore.cpp) ---
// provider: CERT_STORE_PROV_MEMORY, _SYSTEM_W (para: the wide store name), _FILENAME_W (para: the
// wide path of a PEM file), _REG (para: an open HKEY of the registry stand-in; a key
// opened without KEY_SET_VALUE gives a read-only store).
HCERTSTORE CertOpenStore(uintptr_t provider, DWORD encoding, HCRYPTPROV_LEGACY prov, DWORD flags,
                         const void *para);
BOOL CertCloseStore(HCERTSTORE store, DWORD flags);
HCERTSTORE CertDuplicateStore(HCERTSTORE store);
PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE store, PCCERT_CONTEXT previous);
PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD encoding, DWORD findFlags, DWORD findType,
                                          const void *para, PCCERT_CONTEXT previous);
PCCERT_CONTEXT CertGetSubjectCertificateFromStore(HCERTSTORE store, DWORD encoding, const CERT_INFO *id);
BOOL CertAddEncodedCertificateToStore(HCERTSTORE store, DWORD encoding, const BYTE *der, DWORD n,
                                      DWORD disposition, PCCERT_CONTEXT *added);
BOOL CertAddCertificateContextToStore(HCERTSTORE store, PCCERT_CONTEXT ctx, DWORD disposition,
                                      PCCERT_CONTEXT *added);
// Consumes the context (also on failure).
BOOL CertDeleteCertificateFromStore(PCCERT_CONTEXT ctx);
// Only the PEM form to a file name (CERT_STORE_SAVE_TO_FILENAME_W, para: wide path) is written.
BOOL CertSaveStore(HCERTSTORE store, DWORD encoding, DWORD saveAs, DWORD saveTo, const void *para, DWORD flags);

} // namespace capi

// --- Chains (CertChainEngine.cpp) ---
namespace capi {

// Only the default engine (null) and flags 0; para names no usage the chain
// is held to. The time is now when null. The chain is built over the system
// stores, additional and the certificate's own store; its status bits:
// CERT_TRUST_IS_NOT_TIME_VALID, _IS_NOT_SIGNATURE_VALID, _IS_UNTRUSTED_ROOT
// (the root's DER is in no ROOT store), _IS_PARTIAL_CHAIN, _IS_CYCLIC, and on
// the certificate at fault _HAS_NOT_SUPPORTED_CRITICAL_EXT, _INVALID_EXTENSION,
// _HAS_NOT_SUPPORTED_NAME_CONSTRAINT, _HAS_NOT_PERMITTED_NAME_CONSTRAINT or
// _HAS_EXCLUDED_NAME_CONSTRAINT.
// Revocation is not checked here.
BOOL CertGetCertificateChain(HCERTCHAINENGINE engine, PCCERT_CONTEXT cert, const FILETIME *time,
                             HCERTSTORE additional, const CERT_CHAIN_PARA *para, DWORD flags, void *reserved,
                             PCCERT_CHAIN_CONTEXT *out);
void CertFreeCertificateChain(PCCERT_CHAIN_CONTEXT chain);

// --- Revocation (CertRevocation.cpp) ---
// CERT_CONTEXT_REVOCATION_TYPE only; flags and para are not read (the issuer
// is the one the chain engine finds). The sources, in order: CRLs kept in the
// CA stores, the OCSP responders the certificate names, the CRLs of its
// distribution points (each exchange gets 15 seconds).
// The status's dwError: 0, CRYPT_E_REVOKED (dwReason the CRL's reason code),
// CRYPT_E_REVOCATION_OFFLINE or CRYPT_E_NO_REVOCATION_CHECK.
BOOL CertVerifyRevocation(DWORD encoding, DWORD revocationType, DWORD count, void *const contexts[], DWORD flags,
                          const void *para, CERT_REVOCATION_STATUS *status);
// Keeps a CRL (DER or PEM) in a system store; the CA stores' CRLs are the ones
// the revocation check reads. There are no CRL contexts: added must be null.
BOOL CertAddEncodedCRLToStore(HCERTSTORE store, DWORD encoding, const BYTE *der, DWORD n, DWORD disposition,
                              const void **added);

} // namespace capi

// --- Extensions (CertExtensions.cpp) ---
namespace capi {

// The first bytes of the key-usage bits; FALSE (last error 0) without the extension.
BOOL CertGetIntendedKeyUsage(DWORD encoding, const CERT_INFO *info, BYTE *usage, DWORD n);

// The subject (and issuer) alternative names (CERT_ALT_NAME_INFO), the subject key
// identifier (CRYPT_DATA_BLOB), the authority key identifier
// (CERT_AUTHORITY_KEY_ID2_INFO) and the extended key usage (CERT_ENHKEY_USAGE),
// named by OID or by X509_* number. Size first (out null); the block, aligned
// for pointers, holds the structure and all it points to.
BOOL CryptDecodeObject(DWORD encoding, LPCSTR structType, const BYTE *der, DWORD n, DWORD flags, void *out,
                       DWORD *size);

// The value bytes of the first extension with the OID; null when absent.
const CERT_EXTENSION *CertFindExtension(const char *oid, DWORD count, const CERT_EXTENSION *extensions);

} // namespace capi

// --- Private keys (CertPrivateKey.cpp) ---
namespace capi {

inline constexpr DWORD CRYPT_ACQUIRE_COMPARE_KEY_FLAG = 0x4;
inline constexpr DWORD CRYPT_E_NO_KEY_PROPERTY = 0x8009200B;
inline constexpr DWORD NTE_BAD_PUBLIC_KEY = 0x80090015;

// The provider context of the key container the certificate's key-provider
// property names, for its key spec; with CRYPT_ACQUIRE_COMPARE_KEY_FLAG the
// container's key must be the certificate's. The caller releases the context.
BOOL CryptAcquireCertificatePrivateKey(PCCERT_CONTEXT cert, DWORD flags, void *reserved, HCRYPTPROV *prov,
                                       DWORD *keySpec, BOOL *callerFree);

} // namespace capi
