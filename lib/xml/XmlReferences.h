// Character references in XML text: the five named entities and decimal and
// hexadecimal numeric references, decoded in one left-to-right pass. A
// reference to something that is not a character (0, a surrogate, above
// U+10FFFF) and any other '&' sequence stay as written.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

namespace xmlrefs {

// Appends n bytes of text to out with their references decoded (numeric ones to UTF-8).
bool appendDecoded(StringBuffer &out, const char *text, uint32_t n);

} // namespace xmlrefs
