// The options a header hands to each of its fields.
#pragma once

#include <cstdint>

class MimeControl {
public:
    virtual ~MimeControl() = default;

    // HTTP header: every field is unstructured text written as it stands.
    uint8_t m_httpMode = 0;
    // E-mail header: address lists re-formatted, trace fields collapsed.
    uint8_t m_emailMode = 0;
};
