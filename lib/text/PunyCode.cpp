/*
 * Encodes code points as Punycode (RFC 3492) and decodes them, without any "xn--" prefix or
 * splitting into labels. Both directions start from the same constants and step n, the running
 * delta and the bias alike, so threshold and adapt must serve both unchanged. The XString methods
 * wrap this in conversions to and from UTF-32.
 */
#include "text/PunyCode.h"

#include <cstring>
#include <vector>

#include "text/EncodingConvert.h"

namespace {

constexpr uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                   kInitialN = 0x80;
constexpr uint32_t kMax = 0xFFFFFFFFu;

bool fail(DataBuffer &out)
{
    out.clearData();
    return false;
}

// With bias 72 the thresholds are 1 for k = 36 and 72, then 26 from k = 108 on.
uint32_t threshold(uint32_t k, uint32_t bias)
{
    return k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
}

} // namespace

// 0 gives 22 + 75 = 97, "a"; 26 gives 48, "0". A nonzero upperCase takes off 32, which suits only
// the letters.
int _zdPunyCode::encodeDigit(uint32_t d, int upperCase)
{
    // 0..25 are letters, 26..35 digits.
    return static_cast<int>(d + 22 + 75 * (d < 26) - ((upperCase != 0) << 5));
}

uint32_t _zdPunyCode::decodeDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0' + 26u;
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    // One above the highest digit, which decodeXs rejects.
    return kBase;
}

// Sets the bias for the next number from the size of the last one. numPoints counts the code point
// just handled, so it is at least 1. A first delta of 700 with one point becomes 1, then 2, and
// gives 36 * 2 / 40 = 1.
uint32_t _zdPunyCode::adapt(uint32_t delta, uint32_t numPoints, bool firstTime)
{
    delta = firstTime ? delta / kDamp : delta / 2;
    delta += delta / numPoints;
    uint32_t k = 0;
    while (delta > ((kBase - kTmin) * kTmax) / 2) {
        delta /= kBase - kTmin;
        k += kBase;
    }
    return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
}

bool _zdPunyCode::encodeUtf32(const DataBuffer &in, DataBuffer &out, LogBase &)
{
    out.clearData();
    const uint32_t count = in.getSize() / 4;
    const unsigned char *p = in.getData();
    std::vector<uint32_t> cps(count);
    for (uint32_t i = 0; i < count; ++i)
        cps[i] = p[4 * i] | (p[4 * i + 1] << 8) | (p[4 * i + 2] << 16) | (uint32_t(p[4 * i + 3]) << 24);
    std::vector<unsigned char> text;
    for (uint32_t c : cps)
        if (c < 0x80)
            text.push_back(static_cast<unsigned char>(c));
    const uint32_t basic = static_cast<uint32_t>(text.size());
    if (basic)
        text.push_back('-');
    uint32_t n = kInitialN, delta = 0, bias = kInitialBias, h = basic;
    while (h < count) {
        // Finds the smallest code point not yet written; all below n are done.
        uint32_t m = kMax;
        for (uint32_t c : cps)
            if (c >= n && c < m)
                m = c;
        // Checked by division before the product below can overflow.
        if (m - n > (kMax - delta) / (h + 1))
            return fail(out);
        delta += (m - n) * (h + 1);
        n = m;
        for (uint32_t c : cps) {
            // Each smaller code point is one more position passed over; a wrap to 0 means
            // overflow.
            if (c < n && ++delta == 0)
                return fail(out);
            if (c != n)
                continue;
            // Writes delta with the lowest digit first; a digit below its threshold ends the
            // number. U+00FC alone has delta 124: digit 19, then 3, then 0, which gives "tda".
            uint32_t q = delta;
            for (uint32_t k = kBase;; k += kBase) {
                const uint32_t t = threshold(k, bias);
                if (q < t)
                    break;
                text.push_back(static_cast<unsigned char>(encodeDigit(t + (q - t) % (kBase - t), 0)));
                q = (q - t) / (kBase - t);
            }
            text.push_back(static_cast<unsigned char>(encodeDigit(q, 0)));
            bias = adapt(delta, h + 1, h == basic);
            delta = 0;
            ++h;
        }
        ++delta;
        ++n;
    }
    return out.append(text.data(), static_cast<uint32_t>(text.size()));
}

bool _zdPunyCode::encodeXs(XString &in, XString &out, LogBase &log)
{
    // Cleared before in is read, so in and out must be different objects.
    out.clear();
    DataBuffer utf32, ascii;
    in.getConvertedCp(12000, utf32);
    if (!encodeUtf32(utf32, ascii, log))
        return false;
    return out.appendUtf8N(reinterpret_cast<const char *>(ascii.getData()), ascii.getSize());
}

bool _zdPunyCode::decodeXs(XString &in, XString &out, LogBase &log)
{
    out.clear();
    const StringBuffer &sb = in.getUtf8Sb();
    const auto *s = reinterpret_cast<const unsigned char *>(sb.getString());
    const uint32_t len = sb.getSize();
    if (len == 0)
        return true;
    // Looks for the last "-" but stops before index 0, so 0 can mean that there is no basic part.
    uint32_t delim = 0;
    for (uint32_t i = len; i-- > 1;)
        if (s[i] == '-') {
            delim = i;
            break;
        }
    std::vector<uint32_t> output;
    if (delim) {
        // The basic part is read as UTF-8, whatever bytes it holds.
        DataBuffer basic;
        EncodingConvert conv;
        conv.EncConvert(65001, 12000, s, delim, basic, log);
        for (uint32_t i = 0; i + 3 < basic.getSize(); i += 4) {
            const unsigned char *b = basic.getData() + i;
            output.push_back(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
        }
    }
    uint32_t n = kInitialN, i = 0, bias = kInitialBias;
    for (uint32_t at = delim ? delim + 1 : 0; at < len;) {
        const uint32_t oldi = i;
        uint32_t w = 1;
        for (uint32_t k = kBase;; k += kBase) {
            // Input that ends inside a number is an error.
            if (at >= len)
                return false;
            const uint32_t digit = decodeDigit(s[at++]);
            // Keeps i + digit * w within 32 bits.
            if (digit >= kBase || digit > (kMax - i) / w)
                return false;
            i += digit * w;
            const uint32_t t = threshold(k, bias);
            if (digit < t)
                break;
            if (w > kMax / (kBase - t))
                return false;
            w *= kBase - t;
        }
        const uint32_t points = static_cast<uint32_t>(output.size()) + 1;
        bias = adapt(i - oldi, points, oldi == 0);
        // i counts positions over whole rounds of the output: the quotient raises n, the remainder
        // is the place to insert. "tda" gives 19 + 3 * 35 = 124 with one point, so n becomes 0xFC
        // at place 0.
        if (i / points > kMax - n)
            return false;
        n += i / points;
        i %= points;
        output.insert(output.begin() + i, n);
        // The next number counts from behind the code point just inserted.
        ++i;
    }
    DataBuffer utf32;
    for (uint32_t cp : output)
        utf32.appendUint32Le(cp);
    EncodingConvert conv;
    DataBuffer utf8;
    conv.convertFromCharsetName("utf-32", 65001, utf32.getData(), utf32.getSize(), utf8, log);
    return out.appendUtf8N(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
}
