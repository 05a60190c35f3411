// The pieces of a URL query string as the runtime's parameter containers read
// it: split at '&' (a '&' inside double quotes or after a backslash does not
// split; the quote and backslash bytes stay in the pieces).
#pragma once

#include <cstdint>

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class ExtPtrArray;

// Appends every piece, empty ones included, as a new StringBuffer; false when memory runs out.
bool splitQueryPieces(const StringBuffer &query, ExtPtrArray &pieces);

// The index of the first '=' in the piece, or -1.
int32_t findEquals(const StringBuffer &piece);
