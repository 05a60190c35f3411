// CryptEncodeObject for the structures the message calls use.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/asn1/Asn1.h"
#include "pki/capi/CapiFail.h"
#include "pki/capi/CapiSizing.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/MsCertificate.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

// Turns a signing time, RC2-CBC parameters or a byte string into DER. CryptEncodeObject builds an
// Asn1 node chosen by the structure type, encodes it and hands the bytes out through giveSized.
// The helpers return null when they cannot build a node, which the caller reports as
// E_INVALIDARG_CODE. The node is released once encoding has been tried, whatever the outcome.
Asn1 *signingTime(const FILETIME &ft)
{
    const std::time_t t = std::time_t(MsCertificate::fileTimeToUnix(ft));
    std::tm utc{};
    // tm_year counts from 1900, so 50 is 1950 and 149 is 2049; outside that range the two-digit
    // year would be read as another century.
    if (!gmtime_r(&t, &utc) || utc.tm_year < 50 || utc.tm_year >= 150)
        return nullptr; // UTCTime holds 1950..2049 only
    char text[64]; // room for any int the compiler assumes, though the fields are two digits
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02dZ", utc.tm_year % 100, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return Asn1::newUtcTime(text);
}

Asn1 *rc2Parameters(const CRYPT_RC2_CBC_PARAMETERS &p)
{
    Asn1 *seq = Asn1::newSequence();
    if (!seq)
        return nullptr;
    seq->appendSubItem(Asn1::newIntegerFromInt(int32_t(p.dwVersion)));
    // Without fIV the sequence carries the version alone and rgbIV is not read.
    if (p.fIV)
        seq->appendSubItem(Asn1::newOctetString(p.rgbIV, 8));
    return seq;
}

} // namespace

BOOL CryptEncodeObject(DWORD, const char *structType, const void *structInfo, BYTE *encoded, DWORD *len)
{
    if (!structType || !structInfo || !len)
        return fail(E_INVALIDARG_CODE);
    Asn1 *node = nullptr;
    // The numeric types are dealt with before any strcmp, since such a structType is not a pointer
    // to text.
    if (reinterpret_cast<uintptr_t>(structType) == X509_OCTET_STRING) {
        const auto *blob = static_cast<const CRYPT_DATA_BLOB *>(structInfo);
        node = Asn1::newOctetString(blob->pbData, blob->cbData);
    } else if (reinterpret_cast<uintptr_t>(structType) < 0x10000) {
        return fail(ERROR_CALL_NOT_IMPLEMENTED_CODE);
    } else if (std::strcmp(structType, szOID_RSA_signingTime) == 0) {
        node = signingTime(*static_cast<const FILETIME *>(structInfo));
    } else if (std::strcmp(structType, szOID_RSA_RC2CBC) == 0) {
        node = rc2Parameters(*static_cast<const CRYPT_RC2_CBC_PARAMETERS *>(structInfo));
    } else {
        return fail(ERROR_CALL_NOT_IMPLEMENTED_CODE);
    }
    if (!node)
        return fail(E_INVALIDARG_CODE);
    DataBuffer der;
    LogNull quiet;
    const bool ok = node->encodeToDer(der, false, quiet);
    node->release();
    if (!ok)
        return fail(E_INVALIDARG_CODE);
    return giveSized(der.getData(), der.getSize(), encoded, len);
}

} // namespace capi
