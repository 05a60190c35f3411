#include "xml/XmlEscape.h"

namespace xmlescape {

void appendEscaped(StringBuffer &out, const char *p, uint32_t n, bool quotes)
{
    const char *end = p + n;
    const char *run = p;
    for (; p < end; ++p) {
        const char *entity;
        switch (*p) {
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '"': entity = quotes ? "&quot;" : nullptr; break;
        case '\'': entity = quotes ? "&apos;" : nullptr; break;
        // A reader turns raw TAB, LF and CR in a value into blanks, and CR in
        // text into LF: as references they come back as they were.
        case '\t': entity = quotes ? "&#9;" : nullptr; break;
        case '\n': entity = quotes ? "&#10;" : nullptr; break;
        case '\r': entity = "&#13;"; break;
        default: continue;
        }
        if (!entity)
            continue;
        if (p > run)
            out.appendN(run, uint32_t(p - run));
        out.append(entity);
        run = p + 1;
    }
    if (p > run)
        out.appendN(run, uint32_t(p - run));
}

} // namespace xmlescape
