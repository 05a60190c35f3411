// What every wrapper base shares, whatever its string flavour: the
// implementation object (one reference owned), its ClsBase part, the result
// ring, and the frame's forwarding of logs, settings and the version. The
// bases translate strings to and from XString around it.
#pragma once

#include <cstdint>

#include "api/ZdResultRing.h"
#include "api/ZdString.h"

class ClsBase;
class XString;

class _zdWrapperCore {
public:
    enum class LogForm { Text, Xml, Html };

    _zdWrapperCore() = default;
    ~_zdWrapperCore() = default;
    _zdWrapperCore(const _zdWrapperCore &) = delete;
    _zdWrapperCore &operator=(const _zdWrapperCore &) = delete;

    ClsBase *impl() const { return m_impl; }
    // Adopts obj's reference; null or the object already held changes nothing.
    void attach(ClsBase *obj);
    // Releases the held reference.
    void detach();
    // The impl with a live ClsBase tag, or null.
    ClsBase *liveImpl() const;

    bool verbose() const;
    void setVerbose(bool verbose);
    bool lastCallSucceeded() const;
    void setLastCallSucceeded(bool success);
    // "m_base is NULL." without an implementation.
    void lastLog(LogForm form, XString &out);
    bool saveLastLogXml(XString &path);
    // Empty without an implementation.
    void debugLogPath(XString &out);
    void setDebugLogPath(XString &path);
    void version(XString &out);

    _zdResultRing &ring() { return m_ring; }

private:
    ClsBase *m_impl = nullptr;
    ClsBase *m_base = nullptr;
    _zdResultRing m_ring;
};

// Fills the wrapper's next result slot through fill(ZdString&) and returns the
// slot's text in the wrapper's form; null when the slot cannot be made.
template <typename Wrapper, typename Fill> auto ringFormOf(Wrapper &w, Fill &&fill) -> decltype(w.resultText(nullptr))
{
    ZdString *slot = w.nextResultString();
    if (!slot)
        return nullptr;
    fill(*slot);
    return w.resultText(slot);
}

// Sets the process-wide language-binding code; code 13 also makes UTF-8
// writers put supplementary characters as two three-byte sequences when asked
// (the narrow and wide bases ask, the UTF-16 base does not).
void applyBindingCode(int32_t code, bool code13EndsFourByteUtf8);

// Drops one reference of obj when it is a live object.
void releaseImpl(ClsBase *obj);

// UTF-16 or wide text into out; null reads as empty.
void readUnits(const char16_t *text, XString &out);
void readUnits(const wchar_t *text, XString &out);

// The text every wrapper of a dead object gives back.
inline constexpr const char *kNotValidObject = "Not a valid Zandrel object.";
