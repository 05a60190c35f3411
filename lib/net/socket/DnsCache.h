// Process-wide map from host names to the address texts earlier lookups found,
// in two generations so that it stays bounded. Disabled and without expiry
// until switched on.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class DnsCacheRecord : public NonRefCountedObj {
public:
    StringBuffer m_address;
    uint32_t m_timestamp = 0;
};

class DnsCache {
public:
    static constexpr int32_t kGenerationSize = 800;

    virtual ~DnsCache() = default;

    static void insert(const StringBuffer &host, const char *addressText);
    static bool lookup(const StringBuffer &host, StringBuffer &addressText);
    static void clear();
    static void shutdown();
    static bool isAvailable();
    static void ensureInitialized();
    // The process-wide switches (off at start).
    static void setEnabled(bool enabled);
    static void setTimeToLive(uint32_t ms);
};
