// Simple lower- and upper-casing of single UTF-16 units (Basic Multilingual
// Plane, Unicode 5.0 letters).
#pragma once

#include <cstdint>

class CaseMapping {
public:
    virtual ~CaseMapping() = default;

    static uint16_t toLower(uint16_t unit);
    static uint16_t toUpper(uint16_t unit);
};
