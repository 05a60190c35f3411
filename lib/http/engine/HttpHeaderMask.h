// Header text for the log: the values of Authorization, Proxy-Authorization,
// Cookie and Set-Cookie replaced by their lengths.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

void maskSecretHeaderFields(const char *text, uint32_t n, StringBuffer &out);
