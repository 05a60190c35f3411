/*
 * Walks the format and the input in step and stores each converted number through the next pointer
 * in outs, so the returned count tells a caller which outputs were set and which still hold their
 * earlier values.
 */
#include "os/time/DateScan.h"

namespace {
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
}

int scanFields(const char *in, const char *fmt, int32_t *const *outs, int maxOuts)
{
    int converted = 0;
    while (*fmt) {
        if (*fmt == ' ') {
            while (*in == ' ' || *in == '\t' || *in == '\r' || *in == '\n')
                ++in;
            ++fmt;
            continue;
        }
        if (*fmt != '%') {
            if (*in != *fmt)
                return converted;
            ++in;
            ++fmt;
            continue;
        }
        ++fmt;
        int width = 0;
        while (*fmt >= '0' && *fmt <= '9')
            width = width * 10 + (*fmt++ - '0');
        if (*fmt != 'd' || converted >= maxOuts)
            return converted;
        ++fmt;
        while (isBlankOrTab(*in))
            ++in;
        // A sign uses up one character of the width: "%02d" on "-12" reads -1 and leaves the 2 for
        // the next field.
        const int limit = width > 0 ? width : 1 << 30;
        int used = 0;
        bool negative = false;
        if ((*in == '-' || *in == '+') && used < limit) {
            negative = *in == '-';
            ++in;
            ++used;
        }
        int64_t value = 0;
        int digits = 0;
        while (used < limit && *in >= '0' && *in <= '9') {
            // Further digits of a long run are consumed but dropped, which keeps the 64-bit value
            // from overflowing.
            if (value < 1000000000)
                value = value * 10 + (*in - '0');
            ++in;
            ++used;
            ++digits;
        }
        if (digits == 0)
            return converted;
        *outs[converted++] = int32_t(negative ? -value : value);
    }
    return converted;
}
