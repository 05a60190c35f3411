// Static operations over raw header text for callers that need one value of a
// header they have not parsed into fields, the relaxed canonical forms of a
// header and a body (RFC 6376 section 3.4), and the content-type rules. Field
// names match ignoring ASCII case, as a name followed directly by ":". Null
// texts or names give false, 0 or nothing; nothing is logged.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class DataBuffer;
class ExtPtrArray;

class MimeParser {
public:
    virtual ~MimeParser() = default;

    // The value of the first field of that name anywhere in the text.
    static bool getHeaderFieldValue(const char *text, const char *name, StringBuffer &out);
    // The value of occurrence number index (0 the first) inside the header region.
    static bool getNthHeaderFieldValue(int32_t index, const char *text, const char *name, StringBuffer &out);
    static int32_t countHeaderFields(const char *text, const char *name);
    // The whole first (or last) field of that name, name and colon included.
    static bool getFieldLine(bool firstOnly, const char *text, const char *name, StringBuffer &out);
    // The field names, each with its colon, the last colon dropped.
    static bool getFieldNames(const char *text, StringBuffer &out);
    // The value of a name=value parameter (unquoted).
    static bool getParamValue(const char *text, const char *name, StringBuffer &out);
    // The value of the field the text begins with, continuation lines and its own line end kept.
    static void copyFieldValue(const char *text, StringBuffer &out);
    static void unfold(StringBuffer &sb);
    // One new StringBuffer per field (line ends kept), appended to out, which owns them.
    static void splitHeaderFields(const char *text, ExtPtrArray &out);
    static bool relaxedHeaderLine(StringBuffer &field);
    static bool relaxedHeader(const char *header, StringBuffer &out);
    static bool relaxedBody(const char *body, StringBuffer &out);
    // How many bytes to cut so that one CR LF ends the text.
    static bool countExtraTrailingCrlf(const char *bytes, uint32_t length, uint32_t &count);
    // The bytes after the first CR LF CR LF.
    static bool getBody(const char *text, uint32_t length, DataBuffer &out);
    static void removeWhitespace(StringBuffer &sb);

    static bool isTextContentType(const StringBuffer &contentType);
    // "application/octet-stream" for an unknown extension.
    static const char *getContentTypeForExtension(const char *extension);
    // Even indexes give extensions, odd ones their types; null past the end.
    static const char *contentTypeTableEntry(int32_t index);
};
