// One process-wide cache of root certificates keyed by subject DN text: a
// list in search order (hits beyond the sixth place move to the front) with a
// key set that answers absent names without a scan. Built once on first use,
// torn down for good by shutdown.
#pragma once

#include <atomic>
#include <mutex>

class DataBuffer;
class ExtPtrArray;
class ZandrelCritSec;
class _zdHashMap;

class RootCache {
public:
    RootCache() = default;
    ~RootCache() { shutdown(); }
    RootCache(const RootCache &) = delete;
    RootCache &operator=(const RootCache &) = delete;

    // The first root whose key equals dn: its DER appended to out.
    bool lookup(const char *dn, DataBuffer &out);
    // True when the cache holds at least one root.
    bool hasEntries();
    // Replaces the content with copies of the UnparsedCert entries of source.
    bool replaceAll(const ExtPtrArray &source);
    // The DERs of every root in order (DataBuffers appended to out).
    bool copyAllDer(ExtPtrArray &out);
    void shutdown();

private:
    bool ready();

    std::once_flag m_once;
    std::atomic<bool> m_shutDown{false};
    std::atomic<bool> m_initialised{false};
    ZandrelCritSec *m_lock = nullptr;
    ExtPtrArray *m_entries = nullptr;
    _zdHashMap *m_keys = nullptr;
};
