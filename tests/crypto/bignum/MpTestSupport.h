// mp_int helpers for the big-integer and RSA tests: values from and to signed
// hexadecimal text (built on the byte conversions, not on the radix code).
#pragma once

#include <string>

#include "core/buffers/DataBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "tests/crypto/CryptoTestUtil.h"

namespace mptest {

inline void setHex(mp_int &a, const std::string &hex)
{
    const bool negative = !hex.empty() && hex[0] == '-';
    std::string digits = negative ? hex.substr(1) : hex;
    if (digits.size() % 2)
        digits = "0" + digits;
    const cryptotest::Bytes b = cryptotest::fromHex(digits);
    ZandrelMp::readUnsignedBin(a, b.data(), uint32_t(b.size()));
    a.sign = negative && a.used ? 1 : 0;
}

inline std::string hexOf(const mp_int &a)
{
    DataBuffer db;
    ZandrelMp::toUnsignedBin(a, db);
    std::string h = db.getSize() ? cryptotest::toHex(db.getData(), db.getSize()) : "0";
    return (a.sign ? "-" : "") + h;
}

} // namespace mptest
