#include "core/progress/ProgressEvent.h"

#include "core/strings/CStrings.h"

void ProgressEvent::reportInfoUint32(const char *name, uint32_t value)
{
    char text[12];
    uintToDecimal(value, text);
    reportInfo(name, text);
}

void ProgressEvent::reportInfoInt64(const char *name, int64_t value)
{
    char text[21];
    int64ToDecimal(value, text);
    reportInfo(name, text);
}
