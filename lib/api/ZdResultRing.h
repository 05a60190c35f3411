// The ten result strings a wrapper hands its string results back in: each
// string-returning call takes the next slot (1, 2, ..., 9, 0, 1, ...), so a
// returned pointer stays valid through the next nine such calls.
#pragma once

#include <cstdint>

class ZdString;

class _zdResultRing {
public:
    static constexpr uint32_t kSlots = 10;

    _zdResultRing() = default;
    ~_zdResultRing() { clear(); }
    _zdResultRing(const _zdResultRing &) = delete;
    _zdResultRing &operator=(const _zdResultRing &) = delete;

    // The next slot, emptied; null when its string cannot be made.
    ZdString *next();
    // Deletes every string; the next call uses slot 1 again.
    void clear();

private:
    uint32_t m_index = 0;
    ZdString *m_slots[kSlots] = {};
};
