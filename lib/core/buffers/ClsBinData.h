// The binary-data object that the "Bd" methods of the HTTP client, the request
// and the stream read and fill: an implementation object holding one run of
// bytes.
#pragma once

#include "core/buffers/DataBuffer.h"
#include "core/objects/ClsBase.h"

class ClsBinData : public ClsBase {
public:
    // A new object with one reference, or null.
    static ClsBinData *createNewCls();
    DataBuffer &data() { return m_data; }

private:
    ClsBinData() = default;

    DataBuffer m_data;
};
