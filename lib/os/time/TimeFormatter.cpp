/*
 * Expands a strftime-style format into a caller's buffer. formatTm sets the limit and adds the
 * NUL; formatTmCore copies plain characters and hands each % letter to convert, which writes a
 * name or number or calls formatTmCore again with a longer pattern. Position and limit are passed
 * down and the new position comes back, so text that does not fit is cut at the limit and formatTm
 * then finds the buffer full.
 */
#include "os/time/TimeFormatter.h"

#include "os/time/CalendarMath.h"
#include "os/time/DigitFormat.h"
#include "os/time/LocalTime.h"

const char *const kDayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

const char *const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

const char *nameOf(const char *const *table, int count, int index) { return index >= 0 && index < count ? table[index] : "?"; }

// The ISO 8601 week-based year and week of a tm.
void isoWeek(const struct tm &t, int64_t &weekYear, int &week)
{
    int64_t year = int64_t(t.tm_year) + 1900;
    int64_t yday = t.tm_yday;
    const int wday = t.tm_wday;
    for (;;) {
        const int64_t len = calendar::isLeapYear(year) ? 366 : 365;
        // bot is the day of the year, -3 to 3, of the Monday that starts week 1; top becomes the
        // same for the following year, counted from this January 1. For Friday 2021-01-01, bot is
        // 3 and yday 0, so the day belongs to the year before.
        const int64_t bot = ((yday + 11 - wday) % 7) - 3;
        int64_t top = bot - (len % 7);
        if (top < -3)
            top += 7;
        top += len;
        if (yday >= top) {
            weekYear = year + 1;
            week = 1;
            return;
        }
        if (yday >= bot) {
            week = int(1 + (yday - bot) / 7);
            weekYear = year;
            return;
        }
        // Restates the same day as a day of the previous year and tries again: 2021-01-01 becomes
        // day 366 of 2020, where bot is -2 and the week 1 + 368 / 7 = 53.
        --year;
        yday += calendar::isLeapYear(year) ? 366 : 365;
    }
}

int hour12(int h)
{
    // Both 0 and 12 give 12, and 13 gives 1.
    const int r = h % 12;
    return r == 0 ? 12 : r;
}

char *addZone(char *pos, char *limit)
{
    const int32_t o = currentUtcOffsetSeconds();
    pos = fmtAddString(o >= 0 ? "+" : "-", pos, limit);
    // The sign is split off first so that hours and minutes divide as positive numbers: -12600
    // seconds gives "-0330".
    const int32_t a = o >= 0 ? o : -o;
    pos = fmtAddNumber(a / 3600, 2, pos, limit);
    return fmtAddNumber(a % 3600 / 60, 2, pos, limit);
}

char *convert(char c, const struct tm &t, char *pos, char *limit)
{
    // Widened before adding 1900 so that an extreme tm_year cannot overflow an int.
    const int64_t year = int64_t(t.tm_year) + 1900;
    switch (c) {
    case 'A': return fmtAddString(nameOf(kDayNames, 7, t.tm_wday), pos, limit);
    case 'a': return fmtAddString(nameOf(kDayAbbrev, 7, t.tm_wday), pos, limit);
    case 'B': return fmtAddString(nameOf(kMonthNames, 12, t.tm_mon), pos, limit);
    case 'b':
    case 'h': return fmtAddString(nameOf(kMonthAbbrev, 12, t.tm_mon), pos, limit);
    case 'C': return fmtAddNumber(year / 100, 2, pos, limit);
    case 'c': return formatTmCore("%a %b %e %H:%M:%S %Y", t, pos, limit);
    case 'D':
    case 'x': return formatTmCore("%m/%d/%y", t, pos, limit);
    case 'd': return fmtAddNumber(t.tm_mday, 2, pos, limit);
    case 'e': return fmtAddNumber(t.tm_mday, 0, pos, limit);
    case 'F': return formatTmCore("%Y-%m-%d", t, pos, limit);
    case 'G':
    case 'g':
    case 'V': {
        int64_t wy;
        int week;
        isoWeek(t, wy, week);
        if (c == 'G')
            return fmtAddNumber(wy, 4, pos, limit);
        return c == 'g' ? fmtAddNumber(wy % 100, 2, pos, limit) : fmtAddNumber(week, 2, pos, limit);
    }
    case 'H': return fmtAddNumber(t.tm_hour, 2, pos, limit);
    case 'I': return fmtAddNumber(hour12(t.tm_hour), 2, pos, limit);
    case 'j': return fmtAddNumber(t.tm_yday + 1, 3, pos, limit);
    case 'k': return fmtAddNumber(t.tm_hour, 0, pos, limit);
    case 'l': return fmtAddNumber(hour12(t.tm_hour), 0, pos, limit);
    case 'M': return fmtAddNumber(t.tm_min, 2, pos, limit);
    case 'm': return fmtAddNumber(t.tm_mon + 1, 2, pos, limit);
    case 'n': return fmtAddString("\n", pos, limit);
    case 'p': return fmtAddString(t.tm_hour < 12 ? "am" : "pm", pos, limit);
    case 'R': return formatTmCore("%H:%M", t, pos, limit);
    case 'r': return formatTmCore("%I:%M:%S %p", t, pos, limit);
    case 'S': return fmtAddNumber(t.tm_sec, 2, pos, limit);
    case 's': {
        // mktime rewrites the struct it gets, so it works on a copy. It reads the fields as local
        // time, and the cast keeps the low 32 bits, so a result of -1 prints as 4294967295.
        struct tm copy = t;
        return fmtAddNumber(int64_t(uint32_t(mktimeOnce(&copy))), 0, pos, limit);
    }
    case 'T':
    case 'X': return formatTmCore("%H:%M:%S", t, pos, limit);
    case 't': return fmtAddString("\t", pos, limit);
    // Weeks start on Sunday, and days before the first Sunday are week 00. With January 1 on a
    // Wednesday, (0 - 3 + 7) / 7 = 0, and Sunday the 5th gives (4 - 0 + 7) / 7 = 1.
    case 'U': return fmtAddNumber((t.tm_yday - t.tm_wday + 7) / 7, 2, pos, limit);
    case 'u': return fmtAddNumber(t.tm_wday == 0 ? 7 : t.tm_wday, 0, pos, limit);
    case 'v': return formatTmCore("%e-%b-%Y", t, pos, limit);
    case 'W': {
        // Days since Monday, with Sunday as 6, so the same formula counts weeks that start on
        // Monday.
        const int w = t.tm_wday == 0 ? 6 : t.tm_wday - 1;
        return fmtAddNumber((t.tm_yday - w + 7) / 7, 2, pos, limit);
    }
    case 'w': return fmtAddNumber(t.tm_wday, 0, pos, limit);
    case 'Y': return fmtAddNumber(year, 4, pos, limit);
    case 'y': return fmtAddNumber(year % 100, 2, pos, limit);
    case 'Z': return fmtAddString("?", pos, limit);
    case 'z': return addZone(pos, limit);
    case '+': return formatTmCore("%a, %d %b %Y %H:%M:%S %z", t, pos, limit);
    // An unknown letter is written without its percent sign, which is also how "%%" yields a
    // single one.
    default: {
        const char one[2] = {c, 0};
        return fmtAddString(one, pos, limit);
    }
    }
}

} // namespace

char *fmtAddString(const char *s, char *pos, char *limit)
{
    // Stops silently at the limit; a position equal to the limit is the only sign of a cut.
    while (*s && pos < limit)
        *pos++ = *s++;
    return pos;
}

char *fmtAddNumber(int64_t n, int minDigits, char *pos, char *limit)
{
    char area[64];
    *putDecimal(area, n, minDigits) = 0;
    return fmtAddString(area, pos, limit);
}

char *formatTmCore(const char *format, const struct tm &t, char *pos, char *limit)
{
    for (const char *f = format; *f; ++f) {
        // This test covers the direct one-byte writes below, as each pass makes at most one of
        // them.
        if (pos >= limit)
            return pos;
        if (*f != '%') {
            *pos++ = *f;
            continue;
        }
        ++f;
        // The E and O modifiers are skipped, so "%Ey" gives the same text as "%y".
        if (*f == 'E' || *f == 'O')
            ++f;
        // A format that ends inside a conversion leaves a plain percent sign.
        if (!*f) {
            *pos++ = '%';
            return pos;
        }
        pos = convert(*f, t, pos, limit);
    }
    return pos;
}

int32_t formatTm(char *buffer, uint32_t size, const char *format, const struct tm &t)
{
    char *limit = buffer + size;
    char *p = formatTmCore(format ? format : "%c", t, buffer, limit);
    // Text that fits exactly also counts as too long, since the NUL needs a byte: "12:30" needs a
    // size of 6. An empty result returns 0 as well, but with its NUL written.
    if (p >= limit)
        return 0;
    *p = 0;
    return int32_t(p - buffer);
}
