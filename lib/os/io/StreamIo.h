#pragma once
// A reference-counted stream endpoint; connections and the stream object carry
// one. Nothing overrides the defaults.
#include <cstdint>

#include "core/objects/RefCountedObject.h"

class DataBuffer;
class LogBase;
class _zdIoParams;

class _zdStreamIo : public RefCountedObject {
public:
    ~_zdStreamIo() override = default;
    virtual bool writeData(const unsigned char *bytes, uint32_t count, uint32_t waitMs, _zdIoParams &params,
                           LogBase &log);
    virtual bool isWritable() { return true; }
    virtual bool readData(DataBuffer &out, uint32_t maxCount, uint32_t waitMs, _zdIoParams &params, LogBase &log);
    virtual bool isReadable() { return true; }
    virtual bool isDataAvailable() { return false; }
    virtual bool isEndOfStream() { return true; }
    virtual bool isConnected() { return true; }
    virtual int64_t getLength() { return -1; }
    virtual void closeStream(LogBase &log);
};
