// The base of the UTF-16 variants (names ending in U): char16_t text in and out.
#pragma once

#include "api/ZdUnicodeFrame.h"

class ZdUtf16Base : public _zdUnicodeFrame<char16_t> {
};
