// Radix text of big integers, 2 to 64: digits 0-9, A-Z, a-z, '+', '/'.
#include "crypto/bignum/ZandrelMp.h"

#include <algorithm>
#include <string>

#include "core/strings/StringBuffer.h"
#include "crypto/bignum/MpGuard.h"

using namespace mpnat;

namespace {

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

int digitValue(char c, int radix)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'Z')
        v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'z')
        v = radix <= 36 ? c - 'a' + 10 : c - 'a' + 36;
    else if (c == '+')
        v = 62;
    else if (c == '/')
        v = 63;
    return v < radix ? v : -1;
}

// The largest power of the radix that fits in 64 bits, and its exponent.
void chunkPower(int radix, u64 &power, int &digits)
{
    power = 1;
    digits = 0;
    while (power <= UINT64_MAX / u64(radix)) {
        power *= u64(radix);
        ++digits;
    }
}

} // namespace

int ZandrelMp::readRadix(mp_int &a, const char *text, int radix)
{
    if (radix < 2 || radix > 64)
        return MP_VAL;
    return guarded([&] {
        Nat v;
        int sign = 0;
        const char *p = text ? text : "";
        if (*p == '-') {
            sign = 1;
            ++p;
        }
        u64 power;
        int perChunk;
        chunkPower(radix, power, perChunk);
        // Digits are gathered into one word at a time, then folded in.
        u64 chunk = 0, scale = 1;
        int inChunk = 0;
        for (int d; (d = digitValue(*p, radix)) >= 0; ++p) {
            chunk = chunk * u64(radix) + u64(d);
            scale *= u64(radix);
            if (++inChunk == perChunk) {
                mulSmall(v, v, scale);
                addSmall(v, v, chunk);
                chunk = 0;
                scale = 1;
                inChunk = 0;
            }
        }
        if (inChunk) {
            mulSmall(v, v, scale);
            addSmall(v, v, chunk);
        }
        return store(a, v, sign);
    });
}

int ZandrelMp::toRadixString(const mp_int &a, StringBuffer &out, int radix)
{
    if (radix < 2 || radix > 64)
        return MP_VAL;
    return guarded([&] {
        Nat v = load(a);
        if (v.empty())
            return out.appendChar('0') ? int(MP_OKAY) : int(MP_MEM);
        u64 power;
        int perChunk;
        chunkPower(radix, power, perChunk);
        std::string digits; // least significant first
        while (!v.empty()) {
            u64 rem = divSmall(v, power);
            for (int i = 0; i < perChunk && (rem || !v.empty()); ++i) {
                digits += kDigits[rem % u64(radix)];
                rem /= u64(radix);
            }
        }
        if (a.sign)
            digits += '-';
        std::reverse(digits.begin(), digits.end());
        return out.append(digits.c_str()) ? int(MP_OKAY) : int(MP_MEM);
    });
}
