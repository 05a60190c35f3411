#include "core/QueryStringParts.h"

#include <cstring>

#include "core/ExtPtrArray.h"
#include "core/StringBuffer.h"

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool appendPiece(ExtPtrArray &pieces, const char *start, uint32_t n)
{
    StringBuffer *sb = StringBuffer::createNew();
    if (sb && sb->appendN(start, n) && pieces.appendSb(sb))
        return true;
    delete sb;
    return false;
}

} // namespace

bool splitQueryPieces(const StringBuffer &query, ExtPtrArray &pieces)
{
    const char *text = query.getString();
    const uint32_t n = query.getSize();
    if (n == 0)
        return true;
    bool inQuotes = false;
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == '&' && !inQuotes) {
            if (!appendPiece(pieces, text + start, i - start))
                return false;
            start = i + 1;
        }
    }
    return appendPiece(pieces, text + start, n - start);
}

bool percentDecodeInPlace(StringBuffer &sb)
{
    const char *text = sb.getString();
    const uint32_t n = sb.getSize();
    if (!std::memchr(text, '%', n) && !std::memchr(text, '+', n))
        return true;
    StringBuffer out;
    for (uint32_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            if (i + 2 >= n)
                break;
            const int hi = hexDigit(text[i + 1]);
            const int lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                c = char(hi << 4 | lo);
                i += 2;
            }
        }
        if (!out.appendChar(c))
            return false;
    }
    return sb.setSb(out);
}

int32_t findEquals(const StringBuffer &piece)
{
    const void *hit = std::memchr(piece.getString(), '=', piece.getSize());
    return hit ? int32_t(static_cast<const char *>(hit) - piece.getString()) : -1;
}
