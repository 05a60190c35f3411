/*
 * Builds the digits backwards in a scratch array, then copies them out after the sign and the
 * padding zeros.
 */
#include "os/time/DigitFormat.h"

char *putDecimal(char *p, int64_t value, int minDigits)
{
    // Negating as unsigned keeps the lowest int64 value well defined.
    uint64_t mag = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    if (value < 0)
        *p++ = '-';
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag);
    for (int i = n; i < minDigits && i < 20; ++i)
        *p++ = '0';
    while (n)
        *p++ = tmp[--n];
    return p;
}
