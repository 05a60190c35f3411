// Simple lower- and upper-casing of single UTF-16 units (Basic Multilingual
// Plane, Unicode 5.0 letters).
#pragma once

#include <cstdint>
#include <string>

class CaseMapping {
public:
    virtual ~CaseMapping() = default;

    static uint16_t toLower(uint16_t unit);
    static uint16_t toUpper(uint16_t unit);
    // The UTF-8 text lowered character by character (those above U+FFFF stay);
    // false, the text unchanged, when it is not well-formed UTF-8.
    static bool lowerUtf8(std::string &text);
};
