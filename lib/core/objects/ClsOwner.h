// Releases the one implementation object it holds when the scope ends.
#pragma once

class ClsBase;

class _clsOwner {
public:
    _clsOwner() : m_obj(nullptr) {}
    // ClsBase::releaseIfValid of the held object.
    virtual ~_clsOwner();
    _clsOwner(const _clsOwner &) = delete;
    _clsOwner &operator=(const _clsOwner &) = delete;

    void set(ClsBase *obj) { m_obj = obj; }
    ClsBase *get() const { return m_obj; }
    // Gives the held reference back to the caller, holding nothing.
    ClsBase *release()
    {
        ClsBase *obj = m_obj;
        m_obj = nullptr;
        return obj;
    }

private:
    ClsBase *m_obj;
};
