#pragma once
// A sink that keeps nothing but its position.
#include "os/io/Output.h"

class OutputNull : public _zdOutput {
public:
    bool writeRaw(const unsigned char *, uint32_t count, _zdIoParams &, LogBase &) override
    {
        m_position += count;
        return true;
    }
    bool seekToEnd(LogBase &) override { return true; }
    bool seekAbsolute(int64_t pos, LogBase &) override
    {
        m_position = uint64_t(pos);
        return true;
    }
    int64_t getPosition() override { return int64_t(m_position); }
    bool resetOutput(LogBase &) override
    {
        m_position = 0;
        return true;
    }

private:
    uint64_t m_position = 0;
};
