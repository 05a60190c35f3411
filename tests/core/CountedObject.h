// A reference-counted object born with its creator's reference; counts its
// destructions when given a counter (atomic, as threads may drop the last one).
#pragma once

#include <atomic>

#include "core/objects/RefCountedObject.h"

class Counted : public RefCountedObject {
public:
    explicit Counted(std::atomic<int> *deaths = nullptr) : m_deaths(deaths) { addRef(); }
    ~Counted() override
    {
        if (m_deaths)
            ++*m_deaths;
    }

private:
    std::atomic<int> *m_deaths;
};
