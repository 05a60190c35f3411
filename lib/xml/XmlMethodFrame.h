// The frame every public ClsXml method runs: object lock, the handle's log
// cleared, a context named as the method, "ZandrelVersion", the tree check;
// then, when the check passed, the document lock.
#pragma once

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "xml/ClsXml.h"
#include "xml/TreeInfo.h"

// Holds a document's lock for a method. A document that has lost its last
// handle by the end (a path step reached the handle's own element and the
// method cut it out) is deleted by the outermost guard, after its lock has
// been left.
class DocLockGuard {
public:
    explicit DocLockGuard(ZandrelCritSec *doc) : m_doc(static_cast<TreeInfo *>(doc))
    {
        if (m_doc && m_doc->enter())
            ++t_depth;
        else
            m_doc = nullptr;
    }
    ~DocLockGuard()
    {
        if (!m_doc)
            return;
        const bool orphaned = --t_depth == 0 && m_doc->m_handleCount == 0;
        m_doc->leave();
        if (orphaned)
            delete m_doc;
    }
    DocLockGuard(const DocLockGuard &) = delete;
    DocLockGuard &operator=(const DocLockGuard &) = delete;

private:
    static inline thread_local int t_depth = 0;
    TreeInfo *m_doc;
};

class XmlMethodFrame {
public:
    enum Mode {
        kDocLocked,
        // Methods that may drop the last handle of the current document take no
        // document lock here: a document is deleted only after its lock is left.
        kNoDocLock,
        // Methods whose own quiet checks decide.
        kNoCheck,
    };
    XmlMethodFrame(ClsXml &xml, const char *name, Mode mode = kDocLocked)
        : m_lock(&xml), m_context((xml.log().clearLog(), xml.log()), name),
          m_ok((xml.logVersion(xml.log()), mode == kNoCheck || xml.checkTree(xml.log()))),
          m_docLock(m_ok && mode == kDocLocked ? xml.docLock() : nullptr)
    {
    }
    XmlMethodFrame(const XmlMethodFrame &) = delete;
    XmlMethodFrame &operator=(const XmlMethodFrame &) = delete;
    bool ok() const { return m_ok; }

private:
    CritSecExitor m_lock;
    LogContextExitor m_context;
    bool m_ok;
    DocLockGuard m_docLock;
};

// The quiet frame of the internal operations: object lock, quiet check, document lock.
class XmlQuietFrame {
public:
    explicit XmlQuietFrame(ClsXml &xml) : m_lock(&xml), m_ok(xml.checkTreeQuiet()), m_docLock(m_ok ? xml.docLock() : nullptr) {}
    XmlQuietFrame(const XmlQuietFrame &) = delete;
    XmlQuietFrame &operator=(const XmlQuietFrame &) = delete;
    bool ok() const { return m_ok; }

private:
    CritSecExitor m_lock;
    bool m_ok;
    DocLockGuard m_docLock;
};

// Two locks entered in address order (the same lock once), so that opposite
// calls on the same pair cannot deadlock.
class OrderedLocks {
public:
    OrderedLocks(ZandrelCritSec *a, ZandrelCritSec *b)
        : m_first(a < b ? a : b), m_second(a == b ? nullptr : (a < b ? b : a))
    {
    }
    OrderedLocks(const OrderedLocks &) = delete;
    OrderedLocks &operator=(const OrderedLocks &) = delete;

private:
    CritSecExitor m_first;
    CritSecExitor m_second;
};
