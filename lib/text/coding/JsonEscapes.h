// Bytes as the text of a JSON string, and the escapes of such text decoded.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

bool jsonEscape(const unsigned char *p, uint32_t n, StringBuffer &out);
// \uXXXX escapes become UTF-8 (a surrogate pair one character); the result
// ends at its first zero byte.
void jsonUnescape(const char *text, uint32_t n, DataBuffer &out);
