// Character references in XML text: the five named entities and decimal and
// hexadecimal numeric references, decoded in one left-to-right pass. A
// reference to something that is not a character (0, a surrogate, above
// U+10FFFF) and any other '&' sequence stay as written.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

namespace xmlrefs {

// How raw white space is read (XML 1.0 sections 2.11 and 3.3.3): CR LF and a
// lone CR are a line end (LF) everywhere, and in an attribute value a raw
// TAB or line end is a space. A character reference keeps its character.
enum class Raw { Text, Attribute };

// Appends n bytes of text to out with their references decoded (numeric ones
// to UTF-8) and the raw white space read as the kind of text says.
bool appendDecoded(StringBuffer &out, const char *text, uint32_t n, Raw raw);
// The same for text without references (CDATA sections).
bool appendNormalised(StringBuffer &out, const char *text, uint32_t n, Raw raw);

} // namespace xmlrefs
