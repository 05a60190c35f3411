// The frame of the UTF-16 (char16_t) and wide (wchar_t) wrapper bases: the
// narrow frame without tag and UTF-8 mode, with text in and out in the
// base's own units. Their members check only that an implementation is held.
#pragma once

#include <cstdint>
#include <type_traits>

#include "api/WrapperCore.h"
#include "api/ZdObject.h"
#include "api/ZdString.h"

// Text passes through library strings in both directions: readText turns the caller's units into
// an XString, and results are written to a ZdString whose units are handed back. The
// pointer-returning getters run their get_ counterpart through ringForm, so both forms of a
// property share one path.
template <typename U> class _zdUnicodeFrame : public ZdObject {
public:
    using Unit = U;

    ~_zdUnicodeFrame() override
    {
        // The ring is emptied first, then the implementation is let go; pointers returned from
        // ring strings must not be used beyond this point.
        m_core.ring().clear();
        m_core.detach();
    }

    ClsBase *getImpl() const { return m_core.impl(); }
    bool get_VerboseLogging() { return m_core.verbose(); }
    void put_VerboseLogging(bool verbose) { m_core.setVerbose(verbose); }
    bool get_LastCallSucceeded() { return m_core.lastCallSucceeded(); }
    void put_LastCallSucceeded(bool success) { m_core.setLastCallSucceeded(success); }
    void get_LastLogText(ZdString &out) { getLog(_zdWrapperCore::LogForm::Text, out); }
    void get_LastLogXml(ZdString &out) { getLog(_zdWrapperCore::LogForm::Xml, out); }
    void get_LastLogHtml(ZdString &out) { getLog(_zdWrapperCore::LogForm::Html, out); }
    const U *lastLogText() { return ringForm([&](ZdString &s) { get_LastLogText(s); }); }
    const U *lastLogXml() { return ringForm([&](ZdString &s) { get_LastLogXml(s); }); }
    const U *lastLogHtml() { return ringForm([&](ZdString &s) { get_LastLogHtml(s); }); }
    bool SaveLastLogXml(const U *path)
    {
        ZdString p;
        // A ZdString without an implementation cannot carry the path, so the save is given up and
        // reported as false.
        if (!p.getImplX())
            return false;
        readText(path, *p.getImplX());
        return m_core.saveLastLogXml(*p.getImplX());
    }
    void get_DebugLogPath(ZdString &out)
    {
        if (out.getImplX())
            m_core.debugLogPath(*out.getImplX());
    }
    const U *debugLogPath() { return ringForm([&](ZdString &s) { get_DebugLogPath(s); }); }
    void put_DebugLogPath(const U *path)
    {
        ZdString p;
        // With no string to hold the path, the old setting stays as it was.
        if (!p.getImplX())
            return;
        readText(path, *p.getImplX());
        m_core.setDebugLogPath(*p.getImplX());
    }
    void get_Version(ZdString &out)
    {
        if (out.getImplX())
            m_core.version(*out.getImplX());
    }
    const U *version() { return ringForm([&](ZdString &s) { get_Version(s); }); }
    // The flag is false for char16_t and true for wchar_t, which tells the shared helper which
    // kind of units this base uses.
    void setBindingCode(int32_t code) { applyBindingCode(code, !std::is_same_v<U, char16_t>); }

    ClsBase *checkedImpl() const { return m_core.impl(); }
    void readText(const U *text, XString &out) const { readUnits(text, out); }
    ZdString *nextResultString() { return m_core.ring().next(); }
    // A null string becomes a null result instead of being dereferenced.
    const U *resultText(ZdString *s) const { return s ? unitsOf(*s) : nullptr; }
    template <typename Fill> const U *ringForm(Fill &&fill) { return ringFormOf(*this, fill); }

protected:
    _zdWrapperCore m_core;

private:
    void getLog(_zdWrapperCore::LogForm form, ZdString &out)
    {
        if (out.getImplX())
            m_core.lastLog(form, *out.getImplX());
    }
    static const U *unitsOf(ZdString &s)
    {
        // The choice goes by unit size at compile time; the discarded branch returns a pointer to
        // the other unit type, which would not convert to this U.
        if constexpr (sizeof(U) == sizeof(char16_t))
            return s.getUtf16();
        else
            return s.getWideStr();
    }
};

