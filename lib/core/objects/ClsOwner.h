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

// The same for an object of a known class, used like a pointer to it.
template <class T> class ClsHandle : public _clsOwner {
public:
    explicit ClsHandle(T *obj) { set(obj); }
    explicit operator bool() const { return get() != nullptr; }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    T *get() const { return static_cast<T *>(_clsOwner::get()); }
    T *release() { return static_cast<T *>(_clsOwner::release()); }
};
