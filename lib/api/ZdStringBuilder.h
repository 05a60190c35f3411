// The public string builder: a narrow wrapper over one ClsStringBuilder, the
// text that the HTTP members ending in "Sb" fill or send. It holds only what
// those members need: fill it, read it back, empty it. Text is read and
// returned in the wrapper's mode.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsStringBuilder;

class ZdStringBuilder : public ZdMultiByteBase {
public:
    // Holds a new empty builder.
    ZdStringBuilder();
    ~ZdStringBuilder() override = default;

    static ZdStringBuilder *createNew();
    // Adopts the builder's reference; null or the held one changes nothing.
    void attachImpl(ClsStringBuilder *impl);
    void resetContent();

    // Characters of the text; 0 without a builder.
    int get_Length();
    bool Append(const char *text);
    bool GetAsString(ZdString &out);
    const char *getAsString();
    void Clear();
};
