// A growable array of signed 32-bit integers. Storage is allocated on first
// need and doubles until the growth step reaches 500000. No lock.
#pragma once

#include <cstdint>

class ExtIntArray {
public:
    ExtIntArray() : m_growBy(50), m_capacity(0), m_count(0), m_values(nullptr) {}
    virtual ~ExtIntArray();
    ExtIntArray(const ExtIntArray &) = delete;
    ExtIntArray &operator=(const ExtIntArray &) = delete;

    // A new heap array, or null when memory runs out.
    static ExtIntArray *createNew();
    // Sets the growth step and, when there is no storage yet, allocates
    // initialCapacity values (2 when it is not positive).
    bool init(int32_t initialCapacity, int32_t growthStep);

    int32_t getGrowthStep() const { return m_growBy; }
    void setGrowthStep(int32_t step) { m_growBy = step; }
    int32_t getSize() const { return m_count; }
    int32_t *data() { return m_values; }
    const int32_t *data() const { return m_values; }

    // 0 when out of range.
    int32_t elementAt(int32_t index) const;
    int32_t lastElement() const;

    bool append(int32_t value);
    // Inserts before index (clamped to 0..count).
    bool insertAt(int32_t index, int32_t value);
    // Store or add at index, appending zeros up to it first; false for a negative index.
    bool setAt(int32_t index, int32_t value);
    bool addAt(int32_t index, int32_t delta);
    void removeAt(int32_t index);
    // Removes and returns the last value (0 when empty).
    int32_t pop();
    void removeAll() { m_count = 0; }
    // Removes every occurrence, keeping the order of the rest.
    void removeValue(int32_t value);
    // -1 when absent; a negative start counts as 0.
    int32_t indexOf(int32_t value) const { return indexOfFrom(value, 0); }
    int32_t indexOfFrom(int32_t value, int32_t start) const;
    int32_t countGreaterThan(int32_t value) const;
    bool copyFrom(const ExtIntArray &other);
    // Copies the values into the caller's memory (room for getSize() values).
    void copyTo(int32_t *destination) const;

private:
    bool growByOne();
    int32_t *slotAt(int32_t index);

    int32_t m_growBy;
    int32_t m_capacity;
    int32_t m_count;
    int32_t *m_values;
};
