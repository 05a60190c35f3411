// Writing a JSON tree back as text, compact or indented (two spaces per
// level), with optional substitution of {$name} placeholders in string values
// and omission of members whose value is empty. Stored texts are already
// escaped and are written byte for byte.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class _zdHashMap;

struct _zdJsonEmitParams {
    bool compact = true;
    // Line ends of the indented layout: CR LF when set, LF otherwise.
    bool crlf = true;
    int32_t indentLevel = 0;
    bool substitute = false;
    bool omitEmpty = false;
    // Not owned; substitution happens only when substitute is set and this is not null.
    _zdHashMap *variables = nullptr;
};
