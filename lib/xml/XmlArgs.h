// How the handle's methods take their text arguments.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

namespace xmlargs {

// A copy trimmed of blanks, tabs, CR and LF at both ends (null as empty).
inline StringBuffer trimmed(const char *text)
{
    StringBuffer sb(text ? text : "");
    sb.trimWhitespace();
    return sb;
}

inline StringBuffer decimal(int32_t value)
{
    StringBuffer sb;
    sb.appendInt(value);
    return sb;
}

} // namespace xmlargs
