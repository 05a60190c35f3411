// What a caller of ZandrelSSPI::authenticate supplies: the transport that
// carries our tokens to the peer and brings its answers back.
#pragma once

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"

class SspiPackageExchange {
public:
    virtual ~SspiPackageExchange() = default;
    // Sends our token and receives the peer's; false ends the exchange.
    virtual bool exchange(const DataBuffer &ours, DataBuffer &theirs, void *value1, void *value2, LogBase &log) = 0;
    // Given the last token once the context is complete; the result is the authentication's.
    virtual bool finish(const DataBuffer &last, void *value1, void *value2, LogBase &log) = 0;
};
