// The string-builder object that the hash table's XML methods read and append
// to: an implementation object holding one text.
#pragma once

#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"

class ClsStringBuilder : public ClsBase {
public:
    // A new object with one reference, or null.
    static ClsStringBuilder *createNewCls();
    XString &text() { return m_text; }

private:
    ClsStringBuilder() = default;

    XString m_text;
};
