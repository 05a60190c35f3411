#include "net/socket/PortNumber.h"

#include "core/log/LogBase.h"

int32_t parsePortDigits(const char *text)
{
    int32_t value = 0;
    for (const char *p = text; p && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > kMaxPortNumber)
            return kMaxPortNumber + 1;
    }
    return value;
}

bool checkPortInRange(int32_t port, const char *tag, LogBase &log)
{
    if (port >= 1 && port <= kMaxPortNumber)
        return true;
    log.logError("Port out of range");
    log.logDataLong(tag, port);
    return false;
}
