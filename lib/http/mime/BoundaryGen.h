// Boundaries of multipart bodies.
#pragma once

#include "core/strings/StringBuffer.h"

class BoundaryGen {
public:
    virtual ~BoundaryGen() = default;
    // Replaces out with twelve hyphens and twelve pairs of "0" and a random digit.
    static void generate(StringBuffer &out);
};
