/*
 * Keeps the installed providers and their algorithm lists as constant tables and answers look-ups
 * by index, name or type. The results point into these tables, so they stay valid for the whole
 * run and are not freed. Row order carries meaning: installedProvider exposes it, and
 * defaultProvider picks rows by fixed position.
 */
#include "pki/capi/CapiProviders.h"

#include <iterator>
#include <strings.h>

namespace capi {

namespace {

// Each row is algorithm id, default bits and name; MAC and HMAC carry 0 bits.
constexpr AlgEntry kBase[] = {
    {0x6602, 40, "RC2"},          {0x6801, 40, "RC4"},   {0x6601, 56, "DES"},       {0x8004, 160, "SHA-1"},
    {0x8001, 128, "MD2"},         {0x8002, 128, "MD4"},  {0x8003, 128, "MD5"},      {0x8008, 288, "SSL3 SHAMD5"},
    {0x8005, 0, "MAC"},           {0x2400, 512, "RSA_SIGN"}, {0xA400, 512, "RSA_KEYX"}, {0x8009, 0, "HMAC"},
};

// Three providers share this list, so a change here shows in all of them.
constexpr AlgEntry kEnhanced[] = {
    {0x6602, 128, "RC2"},     {0x6801, 128, "RC4"},         {0x6601, 56, "DES"},        {0x6609, 112, "3DES TWO KEY"},
    {0x6603, 168, "3DES"},    {0x8004, 160, "SHA-1"},       {0x8001, 128, "MD2"},       {0x8002, 128, "MD4"},
    {0x8003, 128, "MD5"},     {0x8008, 288, "SSL3 SHAMD5"}, {0x8005, 0, "MAC"},         {0x2400, 1024, "RSA_SIGN"},
    {0xA400, 1024, "RSA_KEYX"}, {0x8009, 0, "HMAC"},
};

constexpr AlgEntry kAes[] = {
    {0x6602, 128, "RC2"},       {0x6801, 128, "RC4"},     {0x6601, 56, "DES"},       {0x6609, 112, "3DES TWO KEY"},
    {0x6603, 168, "3DES"},      {0x660E, 128, "AES 128"}, {0x660F, 192, "AES 192"},  {0x6610, 256, "AES 256"},
    {0x8004, 160, "SHA-1"},     {0x8001, 128, "MD2"},     {0x8002, 128, "MD4"},      {0x8003, 128, "MD5"},
    {0x800C, 256, "SHA-256"},   {0x800D, 384, "SHA-384"}, {0x800E, 512, "SHA-512"},  {0x8008, 288, "SSL3 SHAMD5"},
    {0x8005, 0, "MAC"},         {0x2400, 1024, "RSA_SIGN"}, {0xA400, 1024, "RSA_KEYX"}, {0x8009, 0, "HMAC"},
};

// Pointer and count come from the same array, so the count follows when a row is added.
#define ZD_ALGS(t) t, std::size(t)
// The last two columns are the default session key bits and RSA bits. Inserting or moving a row
// shifts the positions used in defaultProvider.
constexpr ProviderEntry kProviders[] = {
    {"Microsoft Base Cryptographic Provider v1.0", PROV_RSA_FULL, ZD_ALGS(kBase), 40, 512},
    {"Microsoft Enhanced Cryptographic Provider v1.0", PROV_RSA_FULL, ZD_ALGS(kEnhanced), 128, 1024},
    {"Microsoft Strong Cryptographic Provider", PROV_RSA_FULL, ZD_ALGS(kEnhanced), 128, 1024},
    {"Microsoft RSA SChannel Cryptographic Provider", 12, ZD_ALGS(kEnhanced), 128, 1024},
    {"Microsoft Enhanced RSA and AES Cryptographic Provider", PROV_RSA_AES, ZD_ALGS(kAes), 128, 1024},
};
#undef ZD_ALGS

} // namespace

const ProviderEntry *installedProvider(size_t index)
{
    // An index of 5 or more gives null, which lets a caller count up until the list ends.
    return index < std::size(kProviders) ? &kProviders[index] : nullptr;
}

const ProviderEntry *findProvider(const char *name)
{
    // A null name matches nothing and never reaches strcasecmp.
    for (const ProviderEntry &p : kProviders)
        if (name && ::strcasecmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

const ProviderEntry *defaultProvider(DWORD type)
{
    // Three providers have type PROV_RSA_FULL, so the type alone does not decide: the Strong one,
    // row 2, is its default.
    switch (type) {
    case PROV_RSA_FULL:
        return &kProviders[2];
    case 12:
        return &kProviders[3];
    case PROV_RSA_AES:
        return &kProviders[4];
    default:
        return nullptr;
    }
}

} // namespace capi
