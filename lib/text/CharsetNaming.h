// The one vocabulary of charset names and Windows code pages. Numbers 1 to
// 99 are the binary-to-text encoding modes, known in both directions.
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"

class CharsetNaming {
public:
    virtual ~CharsetNaming() = default;

    // Normalises the name in place (trimmed, lower case, "_" as "-", the first
    // "no-bom-" and "bom-" removed) and returns its code page: the ANSI page
    // for an empty name or "ansi", 0 when unknown.
    static int32_t getCodePage(StringBuffer &name);
    static int32_t codePageOfName(const char *name);
    static bool isKnownCharset(StringBuffer &name);
    static bool isKnownCharsetName(const char *name);
    // Empties out and appends the canonical name; false (out empty) when the page has none.
    static bool getCharsetName(int32_t codePage, StringBuffer &out);
    static bool getAnsiCharsetName(StringBuffer &out);
};
