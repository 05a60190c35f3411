/*
 * Finds one header field in raw text by testing the start of each line, then copies its value with
 * folded lines left folded. Both steps read the text in place and depend on its terminating NUL.
 */
#include "http/mime/MimeParser.h"

#include <cstring>
#include <strings.h>

namespace {

// The name and ':' at p, ASCII case ignored.
bool fieldAt(const char *p, const char *name, size_t nameLen)
{
    // The comparison stops at a NUL in p, so p[nameLen] is read only when the whole name matched
    // and lies within the string.
    return strncasecmp(p, name, nameLen) == 0 && p[nameLen] == ':';
}

} // namespace

void MimeParser::copyFieldValue(const char *text, StringBuffer &out)
{
    if (!text)
        return;
    const char *p = std::strchr(text, ':');
    if (!p)
        return;
    ++p;
    if (*p == ' ')
        ++p;
    const char *start = p;
    for (;;) {
        const char *lf = std::strchr(p, '\n');
        if (!lf) {
            out.append(start);
            return;
        }
        // After a final LF, lf[1] is the NUL, which ends the value there.
        if (lf[1] != ' ' && lf[1] != '\t') {
            out.appendN(start, static_cast<uint32_t>(lf + 1 - start));
            return;
        }
        p = lf + 1;
    }
}

bool MimeParser::getHeaderFieldValue(const char *text, const char *name, StringBuffer &out)
{
    out.clear();
    if (!text || !name || !*name)
        return false;
    const size_t n = std::strlen(name);
    if (fieldAt(text, name, n)) {
        copyFieldValue(text, out);
        return true;
    }
    for (const char *lf = std::strchr(text, '\n'); lf; lf = std::strchr(lf + 1, '\n')) {
        if (fieldAt(lf + 1, name, n)) {
            copyFieldValue(lf + 1, out);
            return true;
        }
    }
    return false;
}
