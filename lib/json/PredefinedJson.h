// The process-wide registry of named JSON texts, made on first use and torn
// down for good by cleanup (at process exit, with no other thread inside).
#pragma once

#include "core/strings/StringBuffer.h"

class PredefinedJson {
public:
    virtual ~PredefinedJson() = default;

    static void initialize();
    // Clears out first; false when the registry is shut down, cannot be made
    // or has no entry under the name.
    static bool getPredefined(const char *name, StringBuffer &out);
    // Stores a copy, replacing an earlier entry of that name.
    static bool definePredefined(const char *name, const char *text);
    static void cleanup();
};
