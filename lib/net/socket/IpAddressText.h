// IPv4 and IPv6 address texts: the library's own formatting and parsing rules.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

// Family 2 or 23; appends to text.
bool formatIpAddress(int32_t family, const unsigned char *bytes, StringBuffer &text);
bool formatIpv4Address(const unsigned char *bytes, StringBuffer &text);
bool formatIpv6Address(const unsigned char *bytes, StringBuffer &text);
bool isIpv4MappedAddress(const unsigned char *bytes);
bool isIpv4CompatibleAddress(const unsigned char *bytes);
// Strict dotted quad; writes 4 bytes only on success.
bool parseIpv4Text(const char *text, unsigned char *bytes);
// Writes 16 bytes only on success.
bool parseIpv6Text(const char *text, unsigned char *bytes);
bool isNumericIpAddress(const char *text, unsigned char *bytes);
// Family 2: the strict dotted quad; family 23: the IPv6 parser; any other family: false.
bool isNumericAddress(int32_t family, const char *text, unsigned char *bytes);
// Four decimal numbers separated by dots (each taken as one byte), as the
// lookup results and SOCKS targets are read.
bool scanDottedQuad(const char *text, unsigned char *bytes);
