/*
 * Cuts a query string into pieces in one pass and finds the '=' inside a piece. Each slice is
 * copied into a new StringBuffer that belongs to the array once appended and is deleted if that
 * fails.
 */
#include "core/QueryStringParts.h"

#include <cstring>

#include "core/ExtPtrArray.h"
#include "core/StringBuffer.h"

namespace {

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
            // Skips the escaped byte, so a quote or '&' there has no effect.
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == '&' && !inQuotes) {
            if (!appendPiece(pieces, text + start, i - start))
                return false;
            start = i + 1;
        }
    }
    // The rest is always a piece, so "a&" gives "a" and an empty one.
    return appendPiece(pieces, text + start, n - start);
}


int32_t findEquals(const StringBuffer &piece)
{
    const void *hit = std::memchr(piece.getString(), '=', piece.getSize());
    return hit ? int32_t(static_cast<const char *>(hit) - piece.getString()) : -1;
}
