// The pieces of a URL query string as the runtime's parameter containers read
// it: split at '&' (a '&' inside double quotes or after a backslash does not
// split; the quote and backslash bytes stay in the pieces), and the percent
// decoding of each name and value ("%XX" to a byte, '+' to a blank).
#pragma once

#include <cstdint>

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class ExtPtrArray;

// Appends every piece, empty ones included, as a new StringBuffer; false when memory runs out.
bool splitQueryPieces(const StringBuffer &query, ExtPtrArray &pieces);

// Decodes in place; a '%' cut off by the end of the text ends it, one followed
// by anything but two hex digits stays as it is.
bool percentDecodeInPlace(StringBuffer &sb);

// The index of the first '=' in the piece, or -1.
int32_t findEquals(const StringBuffer &piece);
