// Escaping of XML text: & < > and CR always; the two quotes, TAB and LF too
// inside attribute values.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

namespace xmlescape {

// Appends n bytes, copying the runs between escaped bytes in one append each.
void appendEscaped(StringBuffer &out, const char *p, uint32_t n, bool quotes);

} // namespace xmlescape
