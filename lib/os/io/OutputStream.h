#pragma once
// A sink through which any writer of an _zdOutput writes into a stream object.
#include "os/io/Output.h"

class ClsStream;

class OutputStream : public _zdOutput {
public:
    OutputStream() = default;
    explicit OutputStream(ClsStream *stream);
    ~OutputStream() override;

    bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log) override;

private:
    ClsStream *m_stream = nullptr;
};
