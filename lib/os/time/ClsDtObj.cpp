/*
 * Stores the date parts as seven numbers in text and reads them back. Serialize writes them in the
 * order that Deserialize expects, with the UTC flag last.
 */
#include "os/time/ClsDtObj.h"

#include "core/strings/XString.h"
#include "os/time/DateScan.h"
#include "os/time/DigitFormat.h"

#include <new>

namespace {
int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
}

ClsDtObj *ClsDtObj::createNewCls() { return new (std::nothrow) ClsDtObj(); }

bool ClsDtObj::Serialize(XString &out)
{
    // The object's own fields change: month 13 stays 12 afterwards. The day is held to 31 whatever
    // the month.
    m_year = clampInt(m_year, 1, 9999);
    m_month = clampInt(m_month, 1, 12);
    m_day = clampInt(m_day, 1, 31);
    m_hour = clampInt(m_hour, 0, 23);
    m_minute = clampInt(m_minute, 0, 59);
    m_second = clampInt(m_second, 0, 59);
    char buf[256];
    char *p = buf;
    for (int32_t v : {m_year, m_month, m_day, m_hour, m_minute, m_second}) {
        p = putDecimal(p, v, 0);
        *p++ = ' ';
    }
    *p++ = m_utc ? '1' : '0';
    *p = 0;
    out.setFromUtf8(buf);
    return true;
}

bool ClsDtObj::Deserialize(XString &text)
{
    // Read into a copy: a text short of seven numbers leaves the parts as they were.
    int32_t v[7] = {};
    int32_t *const outs[7] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]};
    // Fewer than seven numbers fail before the first field is assigned. Values are taken as read;
    // limits apply at the next Serialize.
    if (scanFields(text.getUtf8(), "%d %d %d %d %d %d %d", outs, 7) < 7)
        return false;
    m_year = v[0];
    m_month = v[1];
    m_day = v[2];
    m_hour = v[3];
    m_minute = v[4];
    m_second = v[5];
    m_utc = v[6] != 0;
    return true;
}
