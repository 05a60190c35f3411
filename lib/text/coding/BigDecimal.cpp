#include "text/coding/BigDecimal.h"

#include <algorithm>
#include <string>
#include <vector>

bool bigDecimalFromBytes(const unsigned char *p, uint32_t n, StringBuffer &out)
{
    // Repeated division of the byte string by 10^9.
    std::vector<uint8_t> num(p, p + n);
    std::string digits;
    size_t start = 0;
    while (start < num.size() && num[start] == 0)
        ++start;
    while (start < num.size()) {
        uint64_t rem = 0;
        for (size_t i = start; i < num.size(); ++i) {
            const uint64_t cur = (rem << 8) | num[i];
            num[i] = static_cast<uint8_t>(cur / 1000000000u);
            rem = cur % 1000000000u;
        }
        while (start < num.size() && num[start] == 0)
            ++start;
        for (int k = 0; k < 9; ++k) {
            digits += static_cast<char>('0' + rem % 10);
            rem /= 10;
            if (start == num.size() && rem == 0)
                break;
        }
    }
    if (digits.empty())
        digits = "0";
    std::reverse(digits.begin(), digits.end());
    return out.append(digits.c_str());
}

bool bigDecimalToBytes(const char *text, DataBuffer &out)
{
    if (!text)
        return true;
    if (*text == '-')
        ++text;
    std::vector<uint8_t> num; // big-endian
    for (; *text >= '0' && *text <= '9'; ++text) {
        uint32_t carry = static_cast<uint32_t>(*text - '0');
        for (size_t i = num.size(); i-- > 0;) {
            const uint32_t v = num[i] * 10u + carry;
            num[i] = static_cast<uint8_t>(v & 0xFF);
            carry = v >> 8;
        }
        if (carry)
            num.insert(num.begin(), static_cast<uint8_t>(carry));
    }
    size_t start = 0;
    while (start < num.size() && num[start] == 0)
        ++start;
    return out.append(num.data() + start, static_cast<uint32_t>(num.size() - start));
}
