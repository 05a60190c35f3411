// A Digest challenge read from a WWW-Authenticate value as RFC 7235 defines
// it: a scheme and a comma-separated auth-param list whose values are tokens or
// quoted strings with backslash escapes; scheme and parameter names ignore case.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class DigestChallenge {
public:
    // Reads the first Digest challenge of the value (which may hold several
    // challenges and may begin with the field name); false when it has none
    // or the parameter list is malformed.
    bool parse(const char *value);
    // The unescaped value of a parameter; false (out empty) when it is absent.
    bool getParam(const char *name, StringBuffer &out) const;

private:
    bool parseParams(const char *&p);

    struct Param {
        StringBuffer name;
        StringBuffer value;
    };
    static constexpr uint32_t kMaxParams = 32;
    Param m_params[kMaxParams];
    uint32_t m_count = 0;
};
