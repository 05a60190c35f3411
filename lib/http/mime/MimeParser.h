// Static operations over raw header text, for callers that need one value of a
// header they have not parsed.
#pragma once

#include "core/strings/StringBuffer.h"

class MimeParser {
public:
    virtual ~MimeParser() = default;

    // The value of the first field of that name (ASCII case ignored): at the
    // start of the text, else after any LF. The whole text is searched; out is
    // emptied first.
    static bool getHeaderFieldValue(const char *text, const char *name, StringBuffer &out);
    // From the first ':' of the text: one blank skipped, then up to and
    // including the first LF not followed by a blank or tab (continuation
    // lines kept as they stand), or to the end.
    static void copyFieldValue(const char *text, StringBuffer &out);
};
