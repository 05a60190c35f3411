// Feeds outside text to the date readers (mail and HTTP dates, ISO 8601 stamps,
// the serialised date-time forms) and to the formatter: the first byte picks
// the reader, the rest is its input; a parsed value is written out again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "core/objects/ClsBase.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/ClsDateTime.h"
#include "os/time/ClsDtObj.h"
#include "os/time/DateParser.h"
#include "os/time/TimeFormatter.h"
#include "os/time/ZandrelSysTime.h"

namespace {

void writeBack(ZandrelSysTime &t)
{
    zandrel::StringBuffer out;
    DateParser::formatRfc822(t, out);
    DateParser::getTimestampUtc(t, out);
    uint16_t dosDate = 0, dosTime = 0;
    t.toDosDateTime(false, dosDate, dosTime);
}

void deserialise(const std::string &text)
{
    XString x(text.c_str());
    if (ClsDateTime *dt = ClsDateTime::createNewCls()) {
        if (dt->Deserialize(x)) {
            XString back;
            dt->Serialize(back);
        }
        ClsBase::releaseIfValid(dt);
    }
    if (ClsDtObj *parts = ClsDtObj::createNewCls()) {
        if (parts->Deserialize(x)) {
            XString back;
            parts->Serialize(back);
        }
        ClsBase::releaseIfValid(parts);
    }
}

// The tm fields come from the input too, so out-of-range fields reach the formatter.
void format(const uint8_t *data, size_t size)
{
    struct tm t = {};
    int *fields[] = {&t.tm_sec, &t.tm_min, &t.tm_hour, &t.tm_mday, &t.tm_mon, &t.tm_year, &t.tm_wday, &t.tm_yday};
    for (int *f : fields) {
        if (size < 2)
            break;
        *f = int(int16_t(uint16_t(data[0]) | uint16_t(data[1]) << 8));
        data += 2;
        size -= 2;
    }
    const std::string fmt(reinterpret_cast<const char *>(data), size);
    char small[16];
    char big[512];
    formatTm(small, sizeof small, fmt.c_str(), t);
    formatTm(big, sizeof big, fmt.c_str(), t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t which = data[0];
    ++data;
    --size;
    const std::string text(reinterpret_cast<const char *>(data), size);
    LogNull log;
    switch (which % 5) {
    case 0: {
        ZandrelSysTime t;
        if (DateParser::parseRfc822Date(text.c_str(), t, log))
            writeBack(t);
        break;
    }
    case 1: {
        ZandrelSysTime t;
        if (DateParser::parseTimestamp(zandrel::StringBuffer(text.c_str()), t))
            writeBack(t);
        break;
    }
    case 2:
        deserialise(text);
        break;
    case 3: {
        double ole = 0;
        if (size >= sizeof ole) {
            std::memcpy(&ole, data, sizeof ole);
            struct tm t;
            DateParser::oleDateToTm(ole, t);
        }
        break;
    }
    default:
        format(data, size);
        break;
    }
    return 0;
}
