// The base of the narrow-character wrappers: char strings in the ANSI code
// page or, in UTF-8 mode, in UTF-8. Holds the wrapper tag, the
// implementation object and the ring of result strings. One thread uses one
// wrapper at a time.
#pragma once

#include <cstdint>

#include "api/WrapperCore.h"
#include "api/ZdObject.h"

class ZdTask;

class ZdMultiByteBase : public ZdObject {
public:
    static constexpr uint32_t kWrapperTag = 0x81F0CA3B;
    using Unit = char;

    // UTF-8 mode when the binding code is 13 or 15.
    ZdMultiByteBase();
    ~ZdMultiByteBase() override;

    // The implementation while the tag is right, else null.
    ClsBase *getImpl() const { return isValidWrapper() ? m_core.impl() : nullptr; }
    bool get_Utf8() const { return m_utf8; }
    void put_Utf8(bool utf8);
    bool get_VerboseLogging();
    void put_VerboseLogging(bool verbose);
    bool get_LastCallSucceeded();
    void put_LastCallSucceeded(bool success);
    void get_LastLogText(ZdString &out);
    void get_LastLogXml(ZdString &out);
    void get_LastLogHtml(ZdString &out);
    const char *lastLogText();
    const char *lastLogXml();
    const char *lastLogHtml();
    bool SaveLastLogXml(const char *path);
    void get_DebugLogPath(ZdString &out);
    const char *debugLogPath();
    // An empty path ends the copying of log entries to a file.
    void put_DebugLogPath(const char *path);
    void get_Version(ZdString &out);
    const char *version();
    void setBindingCode(int32_t code);
    // Invalidates every string handed out before.
    void clearResultStrings();

    bool isValidWrapper() const { return m_tag == kWrapperTag; }

    // The frame of derived wrappers: the implementation when the wrapper and
    // the object are both alive; char text read in the wrapper's mode; the
    // next result slot and its text in the wrapper's mode.
    ClsBase *checkedImpl() const { return isValidWrapper() ? m_core.liveImpl() : nullptr; }
    void readText(const char *text, XString &out) const;
    ZdString *nextResultString();
    const char *resultText(ZdString *s) const;
    // Fills the next result slot through fill(ZdString&) and returns its text.
    template <typename Fill> const char *ringForm(Fill &&fill) { return ringFormOf(*this, fill); }
    // A new implementation object handed back in a new wrapper of class W, in
    // this wrapper's mode; null for a null object, or when W cannot be made
    // (the object is then released).
    template <typename W, typename Impl> W *wrapNew(Impl *obj)
    {
        if (!obj)
            return nullptr;
        W *w = W::createNew();
        if (!w) {
            releaseImpl(obj);
            return nullptr;
        }
        m_core.setLastCallSucceeded(true);
        w->put_Utf8(m_utf8);
        w->attachImpl(obj);
        return w;
    }

protected:
    // Takes the task's object result of classId in place of the held
    // implementation, with a reference of its own; false (nothing changed)
    // when the task holds no such result.
    bool adoptTaskObject(ZdTask &task, int32_t classId);

    _zdWrapperCore m_core;

private:
    void getLog(_zdWrapperCore::LogForm form, ZdString &out);
    const char *logRing(_zdWrapperCore::LogForm form);

    uint32_t m_tag = kWrapperTag;
    bool m_utf8;
};
