// The public byte container: owns one DataBuffer that other wrappers reach
// through getImpl. Only the members the task wrappers use are here so far.
#pragma once

#include <cstdint>

#include "api/ZdObject.h"

class DataBuffer;

class ZdByteData : public ZdObject {
public:
    ZdByteData();
    ~ZdByteData() override;

    static ZdByteData *createNew();

    // Null when the buffer could not be made.
    DataBuffer *getImpl() const { return m_data; }
    uint32_t getSize() const;
    // Never null while a buffer exists.
    const unsigned char *getData();

private:
    DataBuffer *m_data;
};
