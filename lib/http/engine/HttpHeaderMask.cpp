#include "http/engine/HttpHeaderMask.h"

#include <cstring>
#include <strings.h>

namespace {

bool isSecretField(const char *line, uint32_t nameLen)
{
    static const char *const kNames[] = {"authorization", "proxy-authorization", "cookie", "set-cookie"};
    for (const char *name : kNames)
        if (std::strlen(name) == nameLen && strncasecmp(line, name, nameLen) == 0)
            return true;
    return false;
}

} // namespace

void maskSecretHeaderFields(const char *text, uint32_t n, StringBuffer &out)
{
    uint32_t i = 0;
    while (i < n) {
        uint32_t end = i;
        while (end < n && text[end] != '\n')
            ++end;
        const uint32_t lineEnd = end < n ? end + 1 : end;
        const char *line = text + i;
        const char *colon = static_cast<const char *>(std::memchr(line, ':', end - i));
        if (colon && isSecretField(line, static_cast<uint32_t>(colon - line))) {
            uint32_t valueEnd = end;
            if (valueEnd > i && text[valueEnd - 1] == '\r')
                --valueEnd;
            const char *value = colon + 1;
            while (value < text + valueEnd && *value == ' ')
                ++value;
            out.appendN(line, static_cast<uint32_t>(colon - line) + 1);
            out.append(" [");
            out.appendInt(static_cast<int32_t>(text + valueEnd - value));
            out.append(" bytes]");
            out.appendN(text + valueEnd, lineEnd - valueEnd);
        } else {
            out.appendN(line, lineEnd - i);
        }
        i = lineEnd;
    }
}
