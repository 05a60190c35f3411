/*
 * Gives the certificate code the names, layouts and numbers of the Win32 certificate API as plain
 * data without behaviour. The structs refer to each other through raw pointers and counts and free
 * nothing, so whoever fills one must keep the memory behind it alive as long as it is read.
 * Contexts lead to the decoded certificate, and chains lead through elements back to contexts.
 * Trust status values are bit sets, while error codes, find types and add modes are single values
 * to compare whole.
 */
#pragma once
// The CryptoAPI shapes the certificate code calls: handles, contexts, blobs,
// the flag values and error codes, as the Win32 calls have them. Written for
// the stand-in in this folder; the failing calls set the thread's last error
// (win32::SetLastError).
#include <cstdint>

#include "platform/win32/WinTypes.h"

namespace capi {

using win32::FILETIME;

// An id of the stand-in's handle table (HandleTable.h), never an address.
using HCERTSTORE = void *;
using HCRYPTPROV = uintptr_t;
using HCRYPTPROV_LEGACY = uintptr_t;

// A length and a borrowed pointer. The aliases below are all this one type, so the compiler does
// not catch a name passed where a hash is meant.
struct CRYPT_INTEGER_BLOB {
    DWORD cbData;
    BYTE *pbData;
};
using CERT_NAME_BLOB = CRYPT_INTEGER_BLOB;
using CRYPT_DATA_BLOB = CRYPT_INTEGER_BLOB;
using CRYPT_OBJID_BLOB = CRYPT_INTEGER_BLOB;
using CRYPT_HASH_BLOB = CRYPT_INTEGER_BLOB;

struct CRYPT_BIT_BLOB {
    DWORD cbData;
    BYTE *pbData;
    // How many low bits of the last byte are not part of the value: one byte A0 with 5 unused bits
    // holds the three bits 101.
    DWORD cUnusedBits;
};

struct CRYPT_ALGORITHM_IDENTIFIER {
    LPSTR pszObjId;
    // Still DER encoded, not decoded values.
    CRYPT_OBJID_BLOB Parameters;
};

struct CERT_PUBLIC_KEY_INFO {
    CRYPT_ALGORITHM_IDENTIFIER Algorithm;
    CRYPT_BIT_BLOB PublicKey;
};

struct CERT_EXTENSION {
    LPSTR pszObjId;
    BOOL fCritical;
    // The DER inside the extension's OCTET STRING; readEntry in CapiCrl.cpp walks it with a
    // cursor.
    CRYPT_OBJID_BLOB Value;
};

struct CERT_INFO {
    // Counted from zero as in the certificate itself, so a v3 certificate has 2.
    DWORD dwVersion;
    CRYPT_INTEGER_BLOB SerialNumber; // least significant byte first
    CRYPT_ALGORITHM_IDENTIFIER SignatureAlgorithm;
    CERT_NAME_BLOB Issuer;
    FILETIME NotBefore;
    FILETIME NotAfter;
    CERT_NAME_BLOB Subject;
    CERT_PUBLIC_KEY_INFO SubjectPublicKeyInfo;
    CRYPT_BIT_BLOB IssuerUniqueId;
    CRYPT_BIT_BLOB SubjectUniqueId;
    DWORD cExtension;
    CERT_EXTENSION *rgExtension;
};
using PCERT_INFO = CERT_INFO *;

struct CERT_CONTEXT {
    DWORD dwCertEncodingType;
    BYTE *pbCertEncoded;
    DWORD cbCertEncoded;
    PCERT_INFO pCertInfo;
    // A plain handle that holds no reference: loadBundle sets it without duplicating the store.
    HCERTSTORE hCertStore;
};
using PCCERT_CONTEXT = const CERT_CONTEXT *;

// Ties a certificate to its private key by naming the key container, the provider and which of the
// container's key pairs to use.
struct CRYPT_KEY_PROV_INFO {
    LPWSTR pwszContainerName;
    LPWSTR pwszProvName;
    DWORD dwProvType;
    DWORD dwFlags;
    DWORD cProvParam;
    void *rgProvParam;
    DWORD dwKeySpec;
};

// --- Chains ---
struct CapiChain;
using HCERTCHAINENGINE = void *;

struct CTL_USAGE {
    DWORD cUsageIdentifier;
    LPSTR *rgpszUsageIdentifier;
};

// With USAGE_MATCH_TYPE_AND a chain must allow every listed usage, so an empty list asks for
// nothing.
struct CERT_USAGE_MATCH {
    DWORD dwType;
    CTL_USAGE Usage;
};

struct CERT_CHAIN_PARA {
    DWORD cbSize;
    CERT_USAGE_MATCH RequestedUsage;
};

// The two fields have separate bit meanings: 0x8 is a bad signature in dwErrorStatus but a
// self-signed certificate in dwInfoStatus. Several bits can be set at once: expired under an
// untrusted root is 0x1 | 0x20 = 0x21.
struct CERT_TRUST_STATUS {
    DWORD dwErrorStatus;
    DWORD dwInfoStatus;
};

struct CERT_CHAIN_ELEMENT {
    DWORD cbSize;
    PCCERT_CONTEXT pCertContext;
    CERT_TRUST_STATUS TrustStatus;
};

// One simple chain: the certificate first, its issuers after it.
struct CERT_SIMPLE_CHAIN {
    DWORD cbSize;
    CERT_TRUST_STATUS TrustStatus;
    DWORD cElement;
    // An array of cElement pointers, not of elements: rgpElement[0] is the end certificate and
    // rgpElement[cElement - 1] the last issuer.
    CERT_CHAIN_ELEMENT **rgpElement;
};

struct CERT_CHAIN_CONTEXT {
    DWORD cbSize;
    CERT_TRUST_STATUS TrustStatus;
    DWORD cChain;
    CERT_SIMPLE_CHAIN **rgpChain;
};
using PCCERT_CHAIN_CONTEXT = const CERT_CHAIN_CONTEXT *;

inline constexpr DWORD USAGE_MATCH_TYPE_AND = 0;

// Error status of a chain or an element.
inline constexpr DWORD CERT_TRUST_NO_ERROR = 0;
// Error bits are tested with &, since comparing the whole status with one of them misses
// combinations.
inline constexpr DWORD CERT_TRUST_IS_NOT_TIME_VALID = 0x1;
inline constexpr DWORD CERT_TRUST_IS_REVOKED = 0x4;
inline constexpr DWORD CERT_TRUST_IS_NOT_SIGNATURE_VALID = 0x8;
inline constexpr DWORD CERT_TRUST_IS_UNTRUSTED_ROOT = 0x20;
inline constexpr DWORD CERT_TRUST_IS_CYCLIC = 0x80;
inline constexpr DWORD CERT_TRUST_INVALID_EXTENSION = 0x100;
inline constexpr DWORD CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT = 0x1000;
inline constexpr DWORD CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT = 0x4000;
inline constexpr DWORD CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT = 0x8000;
// The chain stops before reaching a self-signed certificate because an issuer was not found.
inline constexpr DWORD CERT_TRUST_IS_PARTIAL_CHAIN = 0x10000;
inline constexpr DWORD CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT = 0x08000000;
// Info status.
inline constexpr DWORD CERT_TRUST_HAS_KEY_MATCH_ISSUER = 0x2;
// The issuer was matched by name, where the bit above means it was matched by key identifier.
inline constexpr DWORD CERT_TRUST_HAS_NAME_MATCH_ISSUER = 0x4;
inline constexpr DWORD CERT_TRUST_IS_SELF_SIGNED = 0x8;

// --- Decoded structures (CryptDecodeObject) ---
struct CERT_OTHER_NAME {
    LPSTR pszObjId;
    CRYPT_OBJID_BLOB Value;
};

struct CERT_ALT_NAME_ENTRY {
    // Tells which union member is set. It must be checked first, because the members share storage
    // and reading another one takes a length for a pointer or the reverse.
    DWORD dwAltNameChoice;
    union {
        CERT_OTHER_NAME *pOtherName;
        LPWSTR pwszRfc822Name;
        LPWSTR pwszDNSName;
        CERT_NAME_BLOB DirectoryName;
        LPWSTR pwszURL;
        CRYPT_DATA_BLOB IPAddress;
        LPSTR pszRegisteredID;
    };
};

struct CERT_ALT_NAME_INFO {
    DWORD cAltEntry;
    CERT_ALT_NAME_ENTRY *rgAltEntry;
};

// All three parts are optional in the extension, so a reader must be ready for any of them to be
// empty.
struct CERT_AUTHORITY_KEY_ID2_INFO {
    CRYPT_DATA_BLOB KeyId;
    CERT_ALT_NAME_INFO AuthorityCertIssuer;
    CRYPT_INTEGER_BLOB AuthorityCertSerialNumber; // least significant byte first
};

using CERT_ENHKEY_USAGE = CTL_USAGE;

// Each choice is the GeneralName tag plus one: dNSName has tag 2 and becomes 3, iPAddress has tag
// 7 and becomes 8. The gaps at 4 and 6 are the x400Address and ediPartyName tags.
inline constexpr DWORD CERT_ALT_NAME_OTHER_NAME = 1;
inline constexpr DWORD CERT_ALT_NAME_RFC822_NAME = 2;
inline constexpr DWORD CERT_ALT_NAME_DNS_NAME = 3;
inline constexpr DWORD CERT_ALT_NAME_DIRECTORY_NAME = 5;
inline constexpr DWORD CERT_ALT_NAME_URL = 7;
inline constexpr DWORD CERT_ALT_NAME_IP_ADDRESS = 8;
inline constexpr DWORD CERT_ALT_NAME_REGISTERED_ID = 9;

// Structure types given as numbers in the LPCSTR argument.
inline constexpr uintptr_t X509_ALTERNATE_NAME = 12;
// These travel in a string pointer argument, so a call must test for such a small number before it
// reads the argument as OID text.
inline constexpr uintptr_t X509_OCTET_STRING = 25;
inline constexpr uintptr_t X509_AUTHORITY_KEY_ID2 = 31;
inline constexpr uintptr_t X509_ENHANCED_KEY_USAGE = 36;

// --- Revocation ---
struct CERT_REVOCATION_STATUS {
    DWORD cbSize;
    DWORD dwIndex;
    DWORD dwError;
    // Has a meaning only when dwError is CRYPT_E_REVOKED.
    DWORD dwReason;
    // Says whether dwFreshnessTime, in seconds, holds a value.
    BOOL fHasFreshnessTime;
    DWORD dwFreshnessTime;
};

inline constexpr DWORD CERT_CONTEXT_REVOCATION_TYPE = 1;

// Encodings.
inline constexpr DWORD X509_ASN_ENCODING = 0x1;
// Sits in the high word so that it can be joined with the certificate encoding: 0x1 | 0x10000 =
// 0x10001.
inline constexpr DWORD PKCS_7_ASN_ENCODING = 0x10000;

// Store providers (the LPCSTR argument of CertOpenStore holds these numbers).
inline constexpr uintptr_t CERT_STORE_PROV_MEMORY = 2;
inline constexpr uintptr_t CERT_STORE_PROV_FILE = 3;
inline constexpr uintptr_t CERT_STORE_PROV_REG = 4;
inline constexpr uintptr_t CERT_STORE_PROV_FILENAME_W = 8;
inline constexpr uintptr_t CERT_STORE_PROV_SYSTEM_W = 10;

// Store open flags.
inline constexpr DWORD CERT_STORE_CREATE_NEW_FLAG = 0x2000;
inline constexpr DWORD CERT_STORE_OPEN_EXISTING_FLAG = 0x4000;
inline constexpr DWORD CERT_STORE_READONLY_FLAG = 0x8000;
inline constexpr DWORD CERT_SYSTEM_STORE_CURRENT_USER = 0x10000;
inline constexpr DWORD CERT_SYSTEM_STORE_LOCAL_MACHINE = 0x20000;
// Cuts the store location out of the open flags: 0x24000 (local machine, open existing) masked
// gives 0x20000.
inline constexpr DWORD CERT_SYSTEM_STORE_LOCATION_MASK = 0xFF0000;
inline constexpr DWORD CERT_CLOSE_STORE_CHECK_FLAG = 2;

// Adding.
inline constexpr DWORD CERT_STORE_ADD_NEW = 1;
// The add modes are alternatives, not bits: 3 is replace existing, not 1 and 2 together.
inline constexpr DWORD CERT_STORE_ADD_USE_EXISTING = 2;
inline constexpr DWORD CERT_STORE_ADD_REPLACE_EXISTING = 3;
inline constexpr DWORD CERT_STORE_ADD_ALWAYS = 4;
inline constexpr DWORD CERT_STORE_ADD_NEWER = 6;

// Saving.
inline constexpr DWORD CERT_STORE_SAVE_AS_STORE = 1;
// Shares the value 1 with CERT_STORE_SAVE_AS_STORE without a clash, as format and target are
// separate arguments of the save call.
inline constexpr DWORD CERT_STORE_SAVE_TO_FILE = 1;
inline constexpr DWORD CERT_STORE_SAVE_TO_FILENAME_W = 4;

// Find types.
inline constexpr DWORD CERT_FIND_ANY = 0;
// The find type also decides what the search argument points to: a hash blob here, a certificate
// context for the two below.
inline constexpr DWORD CERT_FIND_SHA1_HASH = 0x10000;
inline constexpr DWORD CERT_FIND_ISSUER_OF = 0xC0000;
inline constexpr DWORD CERT_FIND_EXISTING = 0xD0000;

// Properties.
inline constexpr DWORD CERT_KEY_PROV_INFO_PROP_ID = 2;
inline constexpr DWORD CERT_SHA1_HASH_PROP_ID = 3;

// CertNameToStrW.
inline constexpr DWORD CERT_SIMPLE_NAME_STR = 1;
inline constexpr DWORD CERT_OID_NAME_STR = 2;
inline constexpr DWORD CERT_X500_NAME_STR = 3;

// Key providers and specs.
inline constexpr DWORD PROV_RSA_FULL = 1;
inline constexpr DWORD PROV_RSA_AES = 24;
inline constexpr DWORD AT_KEYEXCHANGE = 1;
// A container can hold one key pair of each spec, so a container name alone does not settle the
// key.
inline constexpr DWORD AT_SIGNATURE = 2;
inline constexpr DWORD CRYPT_MACHINE_KEYSET = 0x20;
inline constexpr DWORD CRYPT_SILENT = 0x40;

// Error codes (as the last error).
inline constexpr DWORD E_INVALIDARG_CODE = 0x80070057;
inline constexpr DWORD CRYPT_E_NOT_FOUND = 0x80092004;
inline constexpr DWORD CRYPT_E_EXISTS = 0x80092005;
inline constexpr DWORD CRYPT_E_ASN1_BADTAG = 0x8009310B;
inline constexpr DWORD CRYPT_E_ASN1_CORRUPT = 0x80093102;
inline constexpr DWORD CRYPT_E_NO_MATCH = 0x80092009;
inline constexpr DWORD CRYPT_E_REVOKED = 0x80092010;
inline constexpr DWORD CRYPT_E_NO_REVOCATION_CHECK = 0x80092012;
// Means the status could not be fetched, which differs from CRYPT_E_REVOKED, a definite answer.
inline constexpr DWORD CRYPT_E_REVOCATION_OFFLINE = 0x80092013;
// This and the next two are plain Win32 codes without the HRESULT high bits.
inline constexpr DWORD ERROR_MORE_DATA_CODE = 234;
inline constexpr DWORD ERROR_ACCESS_DENIED_CODE = 5;
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED_CODE = 120;

} // namespace capi
