// An XString for shared use: its users hold the lock (CritSecExitor) around
// every use of the member.
#pragma once

#include "core/strings/XString.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"

class _tsXString : public ZandrelCritSec, public ZandrelObject {
public:
    _tsXString() = default;
    // Waits for a user that still holds the lock before the text goes.
    ~_tsXString() override
    {
        enter();
        leave();
    }

    XString m_str;
};
