// HZ-GB-2312 (52936, RFC 1843): 7-bit GB2312 between "~{" and "~}". The
// bytes inside are GB2312 rows and cells; outside, "~~" is a tilde and "~"
// before a line break joins lines. Converted through the tables of 936.
#pragma once

#include <cstdint>

class DataBuffer;

// Appends the 936 (EUC-CN) bytes of HZ text.
void hzToGb2312(const unsigned char *in, uint32_t count, DataBuffer &out);
// Appends the HZ form of 936 bytes; false when a double-byte code lies
// outside GB2312 (it is left out).
bool gb2312ToHz(const unsigned char *in, uint32_t count, DataBuffer &out);
