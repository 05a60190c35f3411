// The public binary-data object: a narrow wrapper over one ClsBinData, the
// bytes that the HTTP members ending in "Bd" fill or send. It holds only
// what those members need: fill it, read it back, empty it.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsBinData;
class ZdByteData;

class ZdBinData : public ZdMultiByteBase {
public:
    // Holds a new empty object.
    ZdBinData();
    ~ZdBinData() override = default;

    static ZdBinData *createNew();
    // Adopts the object's reference; null or the held one changes nothing.
    void attachImpl(ClsBinData *impl);
    void resetContent();

    // 0 without an object.
    int get_NumBytes();
    bool AppendBytes(ZdByteData &bytes);
    // out is emptied and receives the bytes.
    bool GetBytes(ZdByteData &out);
    void Clear();
};
