// The forwarding of a narrow wrapper's properties and methods to its
// implementation, written once per shape and instantiated per member with
// the implementation member it reaches:
//   textProperty / getText / putText      string property X
//   getValue / putValue                   bool or integer property X
//   getBytes                              bytes property X
//   callFlag                              method with a flag result
//   callKept                              method whose answer leaves the flag false
//   callDone                              method that reports success whatever it answers
//   callPlain                             method that never touches the flag
//   callText / textRing                   method with a text result and its ring form
//   callNew                               method that returns a new public object
// Every member checks that the implementation lives (a dead or missing one
// gives false, 0, null or nothing). Methods clear the last-call success flag
// on entry and set it from the result; properties never touch it. Public
// arguments become what the implementation takes: char text an XString read
// in the wrapper's mode, a ZdString or ZdByteData its inner XString or
// DataBuffer, a public wrapper its implementation (a missing one fails the
// method without a call). An implementation method whose last parameter is a
// ProgressEvent* gets the router to the wrapper's callback object, or null.
// A member is a member function of an implementation class or a plain
// function whose first parameter is that class, for values kept in a part of
// the object that is not one of its bases.
#pragma once

#include <cstdint>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "api/PevCallbackRouter.h"
#include "api/ZdByteData.h"
#include "api/ZdClassWithCallbacks.h"
#include "api/ZdMultiByteBase.h"
#include "api/ZdString.h"
#include "core/buffers/ClsBinData.h"
#include "core/objects/ClsBase.h"
#include "core/objects/ClsBaseHolder.h"
#include "core/progress/ProgressEvent.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/strings/XString.h"

template <typename M> struct _zdMemberOf;
template <typename C, typename R, typename... P> struct _zdMemberOf<R (C::*)(P...)> {
    using Class = C;
    using Result = R;
    static constexpr bool lastIsSink()
    {
        if constexpr (sizeof...(P) == 0)
            return false;
        else
            return std::is_same_v<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>, ProgressEvent *>;
    }
    static constexpr bool kTakesSink = lastIsSink();
};
template <typename C, typename R, typename... P> struct _zdMemberOf<R (C::*)(P...) const> : _zdMemberOf<R (C::*)(P...)> {
};
template <typename C, typename R, typename... P> struct _zdMemberOf<R (*)(C &, P...)> : _zdMemberOf<R (C::*)(P...)> {
};

// The implementation of class Impl behind the wrapper, when it lives.
template <typename Impl> Impl *liveImplOf(const ZdMultiByteBase &w)
{
    return dynamic_cast<Impl *>(w.checkedImpl());
}

// A public argument as the implementation takes it, keyed by the argument's
// type: public objects by reference, text and plain values by value.
template <typename A>
using _zdArgKey = std::conditional_t<std::is_class_v<std::remove_reference_t<A>>, std::remove_reference_t<A> &,
                                     std::decay_t<A>>;

template <typename A, typename = void> struct _zdPublicArg {
    static_assert(std::is_arithmetic_v<A>, "plain values pass as they are");
    explicit _zdPublicArg(A v) : value(v) {}
    bool ready(const ZdMultiByteBase &) { return true; }
    A get() const { return value; }
    A value;
};

// Read in the wrapper's mode when the call is made.
template <> struct _zdPublicArg<const char *> {
    explicit _zdPublicArg(const char *t) : text(t) {}
    bool ready(const ZdMultiByteBase &w)
    {
        w.readText(text, x);
        return true;
    }
    XString &get() { return x; }
    const char *text;
    XString x;
};

// A password or other secret text: read as other text into a copy that is
// marked for wiping before it is filled, so nothing of it outlives the call.
struct ZdSecretText {
    const char *text;
};

template <> struct _zdPublicArg<ZdSecretText &> : _zdPublicArg<const char *> {
    explicit _zdPublicArg(const ZdSecretText &s) : _zdPublicArg<const char *>(s.text) { x.setSecure(true); }
};

template <> struct _zdPublicArg<ZdString &> {
    explicit _zdPublicArg(ZdString &s) : x(s.getImplX()) {}
    bool ready(const ZdMultiByteBase &) { return x != nullptr; }
    XString &get() { return *x; }
    XString *x;
};

template <> struct _zdPublicArg<ZdByteData &> {
    explicit _zdPublicArg(ZdByteData &d) : db(d.getImpl()) {}
    bool ready(const ZdMultiByteBase &) { return db != nullptr; }
    DataBuffer &get() { return *db; }
    DataBuffer *db;
};

// What a member that takes a plain buffer reaches inside a holder object:
// the bytes of a binary-data object, the text of a string builder.
template <typename T> struct _zdInnerOf;
template <> struct _zdInnerOf<DataBuffer> {
    static DataBuffer &of(ClsBase *obj) { return dynamic_cast<ClsBinData &>(*obj).data(); }
};
template <> struct _zdInnerOf<XString> {
    static XString &of(ClsBase *obj) { return dynamic_cast<ClsStringBuilder &>(*obj).text(); }
};

// Another public wrapper: its implementation, as the class the member names,
// or the buffer inside it, held with a reference of the call's own so that it
// outlives the call whatever the caller's other threads do with the wrapper.
template <typename W> struct _zdPublicArg<W &, std::enable_if_t<std::is_base_of_v<ZdMultiByteBase, W>>> {
    struct Impl {
        ClsBase *obj;
        // The member list pairs each wrapper with its own implementation class.
        template <typename T> operator T &() const
        {
            if constexpr (std::is_base_of_v<ClsBase, T>)
                return *dynamic_cast<T *>(obj);
            else
                return _zdInnerOf<T>::of(obj);
        }
    };
    explicit _zdPublicArg(W &w) : impl{w.checkedImpl()} { held.setClsRef(impl.obj); }
    bool ready(const ZdMultiByteBase &) { return impl.obj != nullptr; }
    Impl get() const { return impl; }
    Impl impl;
    _clsBaseHolder held;
};

// A plain record that the implementation reads or fills (a date, a time
// structure), passed as it is.
template <typename T>
struct _zdPublicArg<T &, std::enable_if_t<std::is_trivially_copyable_v<T> && std::is_class_v<T>>> {
    explicit _zdPublicArg(T &r) : record(r) {}
    bool ready(const ZdMultiByteBase &) { return true; }
    T &get() { return record; }
    T &record;
};

// The event sink of one call: a router over the wrapper's callback object
// while one is registered.
class _zdCallSink {
public:
    explicit _zdCallSink(const ZdMultiByteBase &) {}
    explicit _zdCallSink(const ZdClassWithCallbacks &w) : m_router(w.getEventCallbackRef(), w.callbackKind()) {}
    ProgressEvent *get() { return m_router.hasTarget() ? &m_router : nullptr; }

private:
    PevCallbackRouter m_router;
};

// Calls M on impl with the converted arguments, then the sink when M takes one.
template <auto M, typename W, typename Impl, typename... H>
auto invokeMember(const W &w, Impl &impl, H &&...held)
{
    if constexpr (_zdMemberOf<decltype(M)>::kTakesSink) {
        _zdCallSink sink(w);
        return std::invoke(M, impl, std::forward<H>(held)..., sink.get());
    } else {
        (void)w;
        return std::invoke(M, impl, std::forward<H>(held)...);
    }
}

// The method frame: the live implementation, the flag cleared (unless the
// member is one that never touches it), the arguments converted; then
// done(what M answered) is the result. neutral when a check fails.
template <auto M, bool ClearsFlag = true, typename R, typename W, typename Done, typename... A>
R methodFrame(W &w, R neutral, Done &&done, A &&...args)
{
    using Impl = typename _zdMemberOf<decltype(M)>::Class;
    Impl *impl = liveImplOf<Impl>(w);
    if (!impl)
        return neutral;
    std::tuple<_zdPublicArg<_zdArgKey<A>>...> held(std::forward<A>(args)...);
    if constexpr (ClearsFlag)
        w.put_LastCallSucceeded(false);
    return std::apply(
        [&](auto &...h) -> R {
            if (!(h.ready(w) && ...))
                return neutral;
            if constexpr (std::is_void_v<typename _zdMemberOf<decltype(M)>::Result>) {
                invokeMember<M>(w, *impl, h.get()...);
                return done();
            } else {
                return done(invokeMember<M>(w, *impl, h.get()...));
            }
        },
        held);
}

template <auto M, typename W, typename... A> bool callFlag(W &w, A &&...args)
{
    auto record = [&](bool ok) {
        w.put_LastCallSucceeded(ok);
        return ok;
    };
    return methodFrame<M>(w, false, record, std::forward<A>(args)...);
}

// M's answer as it comes: the flag cleared on entry stays false.
template <auto M, typename R, typename W, typename... A> R callKept(W &w, R neutral, A &&...args)
{
    auto answer = [](auto v) -> R { return v; };
    return methodFrame<M>(w, neutral, answer, std::forward<A>(args)...);
}

// M's answer as it comes, the flag untouched: for members that forward
// without reporting, which still answer neutral without a live object.
template <auto M, typename R, typename W, typename... A> R callPlain(W &w, R neutral, A &&...args)
{
    auto answer = [](auto &&...v) -> R {
        if constexpr (sizeof...(v) == 0)
            return R{};
        else
            return R(v...);
    };
    return methodFrame<M, false>(w, neutral, answer, std::forward<A>(args)...);
}

// M reports success whatever it answers: the flag reads true after it.
template <auto M, typename W, typename... A> void callDone(W &w, A &&...args)
{
    auto record = [&](auto &&...) {
        w.put_LastCallSucceeded(true);
        return true;
    };
    methodFrame<M>(w, false, record, std::forward<A>(args)...);
}

// M takes the arguments, then the output text (then the sink).
template <auto M, typename W, typename... A> bool callText(W &w, ZdString &out, A &&...args)
{
    return callFlag<M>(w, std::forward<A>(args)..., out);
}

// The ring form: null when the method fails.
template <auto M, typename W, typename... A> auto textRing(W &w, A &&...args)
{
    ZdString *slot = w.nextResultString();
    return slot && callText<M>(w, *slot, std::forward<A>(args)...) ? w.resultText(slot) : nullptr;
}

// M returns a new implementation object that a new Result wrapper adopts.
template <typename Result, auto M, typename W, typename... A> Result *callNew(W &w, A &&...args)
{
    auto wrap = [&](auto *made) { return w.template wrapNew<Result>(made); };
    return methodFrame<M>(w, static_cast<Result *>(nullptr), wrap, std::forward<A>(args)...);
}

// --- Properties ---

template <auto Get, typename W> void getText(W &w, ZdString &out)
{
    using Impl = typename _zdMemberOf<decltype(Get)>::Class;
    Impl *impl = liveImplOf<Impl>(w);
    if (impl && out.getImplX())
        std::invoke(Get, *impl, *out.getImplX());
}

template <auto Get, typename W> auto textProperty(W &w)
{
    return w.ringForm([&](ZdString &s) { getText<Get>(w, s); });
}

template <auto Put, typename W> void putText(W &w, const char *value)
{
    using Impl = typename _zdMemberOf<decltype(Put)>::Class;
    if (Impl *impl = liveImplOf<Impl>(w)) {
        XString x;
        w.readText(value, x);
        std::invoke(Put, *impl, x);
    }
}

// 0 or false without a live implementation.
template <auto Get, typename W> auto getValue(W &w)
{
    using Member = _zdMemberOf<decltype(Get)>;
    typename Member::Class *impl = liveImplOf<typename Member::Class>(w);
    return impl ? std::invoke(Get, *impl) : typename Member::Result{};
}

// Get fills the caller's buffer and answers whether it could; false without
// a live implementation or buffer.
template <auto Get, typename W> bool getBytes(W &w, ZdByteData &out)
{
    using Impl = typename _zdMemberOf<decltype(Get)>::Class;
    Impl *impl = liveImplOf<Impl>(w);
    return impl && out.getImpl() && std::invoke(Get, *impl, *out.getImpl());
}

template <auto Put, typename W, typename V> void putValue(W &w, V value)
{
    using Impl = typename _zdMemberOf<decltype(Put)>::Class;
    if (Impl *impl = liveImplOf<Impl>(w))
        std::invoke(Put, *impl, value);
}
