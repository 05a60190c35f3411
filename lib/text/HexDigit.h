// The one reader of hexadecimal digits for the text coders.
#pragma once

namespace textdigits {

// The value of a hexadecimal digit of either case, or -1.
inline int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace textdigits
