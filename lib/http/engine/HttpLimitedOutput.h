// An output that passes bytes on until a limit is passed, then refuses them:
// response bodies are held to MaxResponseSize and to the memory cap whatever
// their framing.
#pragma once

#include <cstdint>

#include "os/io/Output.h"

class HttpLimitedOutput : public _zdOutput {
public:
    HttpLimitedOutput(_zdOutput &inner, uint64_t limit) : m_inner(inner), m_limit(limit) {}

    bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log) override
    {
        if (m_limit && count > m_limit - m_total) {
            m_exceeded = true;
            return false;
        }
        m_total += count;
        return m_inner.writeBytes(bytes, count, params, log);
    }
    bool exceeded() const { return m_exceeded; }
    uint64_t total() const { return m_total; }

private:
    _zdOutput &m_inner;
    uint64_t m_limit;
    uint64_t m_total = 0;
    bool m_exceeded = false;
};
