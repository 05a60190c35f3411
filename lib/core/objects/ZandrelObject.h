// The root of the library's objects and the guards that decide who frees what.
#pragma once

#include <atomic>
#include <cstdint>

namespace zandrel { class StringBuffer; }

// Root base: a validity tag and a checked delete that refuses a wrong tag.
class ZandrelObject {
public:
    static constexpr uint32_t kTag = 0x62CB09E3;

    ZandrelObject() : m_objTag(kTag) {}
    ZandrelObject(const ZandrelObject &) : m_objTag(kTag) {}
    ZandrelObject &operator=(const ZandrelObject &) { return *this; }
    virtual ~ZandrelObject() { m_objTag = 0; }

    // Heap bytes the object owns beyond itself.
    virtual uint32_t getHeapSize() const { return 0; }

    // Deletes obj when its tag is good; a wrong tag goes to the corrupt-object
    // hook and nothing is freed. Null does nothing.
    static void deleteObject(ZandrelObject *obj);

    bool hasValidObjectTag() const { return m_objTag == kTag; }

protected:
    uint32_t m_objTag;
};

// An object with exactly one owner.
class NonRefCountedObj : public ZandrelObject {
public:
    // A new heap object, or null when memory runs out.
    static NonRefCountedObj *createNew();
};

// An object with a process-unique 64-bit id (the counter starts at 100; 0 is never given).
class ZandrelObjectWithId : public NonRefCountedObj {
public:
    ZandrelObjectWithId();
    ~ZandrelObjectWithId() override { m_objectId = 0; }
    uint64_t getObjectId() const { return m_objectId; }

private:
    uint64_t m_objectId;
};

// A boxed signed 32-bit value.
class ZandrelInt : public NonRefCountedObj {
public:
    ZandrelInt() : m_value(0) {}
    explicit ZandrelInt(int32_t value) : m_value(value) {}
    static ZandrelInt *createNew();
    static ZandrelInt *createNew(int32_t value);
    int32_t getValue() const { return m_value; }
    void setValue(int32_t value) { m_value = value; }

private:
    int32_t m_value;
};

// Deletes the one object it holds (ZandrelObject::deleteObject) when the scope ends.
class ObjectOwner {
public:
    ObjectOwner() : m_obj(nullptr) {}
    virtual ~ObjectOwner() { ZandrelObject::deleteObject(m_obj); }
    ObjectOwner(const ObjectOwner &) = delete;
    ObjectOwner &operator=(const ObjectOwner &) = delete;

    // Holds obj; an object held before is deleted first.
    void set(ZandrelObject *obj);
    ZandrelObject *get() const { return m_obj; }
    // Gives the held object back to the caller, holding nothing.
    ZandrelObject *release();

private:
    ZandrelObject *m_obj;
};

// Sets a bool to true for the length of a scope, false after it.
class ResetToFalse {
public:
    ResetToFalse() : m_flag(nullptr) {}
    explicit ResetToFalse(bool *flag) : m_flag(flag)
    {
        if (m_flag)
            *m_flag = true;
    }
    virtual ~ResetToFalse()
    {
        if (m_flag)
            *m_flag = false;
    }
    ResetToFalse(const ResetToFalse &) = delete;
    ResetToFalse &operator=(const ResetToFalse &) = delete;

private:
    bool *m_flag;
};

// Owns one heap byte block of the library's allocators (allocBytes and kin).
class ByteArrayOwner : public ZandrelObject {
public:
    ByteArrayOwner() : m_block(nullptr) {}
    explicit ByteArrayOwner(void *block) : m_block(block) {}
    ~ByteArrayOwner() override;
    ByteArrayOwner(const ByteArrayOwner &) = delete;
    ByteArrayOwner &operator=(const ByteArrayOwner &) = delete;

    // Adopts block; a block held before is freed.
    void set(void *block);
    void *get() const { return m_block; }
    // Gives the block back to the caller, holding nothing.
    void *release();

private:
    void *m_block;
};

// Owns one heap C string; each operation first frees the string held before.
class Utf8StringOwner {
public:
    Utf8StringOwner() : m_str(nullptr) {}
    virtual ~Utf8StringOwner() { freeString(); }
    Utf8StringOwner(const Utf8StringOwner &) = delete;
    Utf8StringOwner &operator=(const Utf8StringOwner &) = delete;

    // Takes over the text of sb without copying; sb is left empty.
    char *takeSbString(zandrel::StringBuffer &sb);
    // Holds a heap copy of the text of sb; null when memory runs out.
    char *copySbString(const zandrel::StringBuffer &sb);
    void freeString();
    char *get() const { return m_str; }

private:
    char *m_str;
};
