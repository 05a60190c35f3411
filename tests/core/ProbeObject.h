// A library object for container tests: counts its destructions (when given a
// counter) and can have its object tag spoiled to play a corrupted item.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

class Probe : public NonRefCountedObj {
public:
    explicit Probe(int *deaths = nullptr) : m_deaths(deaths) {}
    ~Probe() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    void spoilTag(uint32_t wrong = 0) { m_objTag = wrong; }
    void restoreTag() { m_objTag = kTag; }

private:
    int *m_deaths;
};
