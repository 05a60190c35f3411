// The base of the wide-character variants (names ending in W): wchar_t text,
// UTF-32 on this platform, in and out.
#pragma once

#include "api/ZdUnicodeFrame.h"

class ZdWideCharBase : public _zdUnicodeFrame<wchar_t> {
};
