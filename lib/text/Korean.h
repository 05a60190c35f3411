// ISO-2022-KR (50225, RFC 1557) to and from EUC-KR (949) bytes.
#pragma once

#include <cstdint>

class DataBuffer;

class Korean {
public:
    virtual ~Korean() = default;

    void iso2022KrToEucKr(const unsigned char *in, uint32_t count, DataBuffer &out);
    // Starts with the designator ESC $ ) C and ends shifted in.
    void eucKrToIso2022Kr(const unsigned char *in, uint32_t count, DataBuffer &out);
};
