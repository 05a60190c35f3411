// Percent-encoding and decoding of URL text.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

class _zdUrlEncode {
public:
    virtual ~_zdUrlEncode() = default;

    // Keep letters, digits and - . , _ ~
    static void percentEncode(const void *bytes, uint32_t n, StringBuffer &out);
    // RFC 3986 unreserved: letters, digits and - . _ ~ (also OAuth 1.0a).
    static void percentEncodeRfc3986(const void *bytes, uint32_t n, StringBuffer &out);
    // Keep letters, digits and $ - _ . + ! * ' ( ) ,
    static void percentEncodeRfc1738(const void *bytes, uint32_t n, StringBuffer &out);
    // Keep letters, digits and - _ . ! ~ * ' ( )
    static void percentEncodeRfc2396(const void *bytes, uint32_t n, StringBuffer &out);
    // Keep letters, digits, = and &; a blank becomes '+'.
    static void formEncodeQuery(const void *bytes, uint32_t n, StringBuffer &out);
    static void percentEncodeDb(const DataBuffer &in, StringBuffer &out);
    static void urlEncodeSb(StringBuffer &text);

    // '+' becomes a blank, %XY a byte; a '%' cut off by the end ends the text.
    static void urlDecode(const char *text, DataBuffer &out);
    static void urlDecodeSb(StringBuffer &text);
};
