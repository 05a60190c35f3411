// The task functions of asynchronous calls, made from the implementation
// method they run: _zdTaskAdapter<&Cls::Method, result>::run reads the
// task's arguments by index in the kinds the method's parameters name, calls
// the method on the task's target with the task's progress collector, and
// stores the result in the task. The kinds follow from the parameter types:
//   XString&  s  string        int32_t/uint32_t  i  32-bit integer
//   bool      b  bool          DataBuffer&       y  bytes (read once)
//   any other Cls...& or *  o  implementation object
// For a string or bytes result the method's last parameter before the
// progress sink is its output and takes no argument.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ClsBase.h"
#include "core/progress/ProgressEvent.h"
#include "core/strings/XString.h"
#include "core/tasks/ClsTask.h"

// What a task function stores: the method's flag, its output text or bytes,
// its integer answer, or the object it returns.
enum class _zdTaskResult { Bool, String, Bytes, Int, Object };

// One argument kind: its letter, the local it is read into, and how the local
// is passed to the method.
template <typename P> struct _zdTaskArgOf;

// Text and bytes are read into a local of their own type.
template <typename T, char K, bool (ClsTask::*Get)(int32_t, T &)> struct _zdTaskBufferArg {
    static constexpr char kKind = K;
    using Local = T;
    static bool read(ClsTask &task, int32_t i, Local &v)
    {
        (task.*Get)(i, v);
        return true;
    }
    static T &pass(Local &v) { return v; }
};
template <> struct _zdTaskArgOf<XString &> : _zdTaskBufferArg<XString, 's', &ClsTask::getStringArg> {};
template <> struct _zdTaskArgOf<DataBuffer &> : _zdTaskBufferArg<DataBuffer, 'y', &ClsTask::getBytesArg> {};

template <> struct _zdTaskArgOf<bool> {
    static constexpr char kKind = 'b';
    using Local = bool;
    static bool read(ClsTask &task, int32_t i, Local &v)
    {
        v = task.getBoolArg(i);
        return true;
    }
    static bool pass(Local v) { return v; }
};

template <typename N> struct _zdTaskIntArg {
    static constexpr char kKind = 'i';
    using Local = N;
    static bool read(ClsTask &task, int32_t i, Local &v)
    {
        v = static_cast<N>(task.getInt32Arg(i));
        return true;
    }
    static N pass(Local v) { return v; }
};
template <> struct _zdTaskArgOf<int32_t> : _zdTaskIntArg<int32_t> {};
template <> struct _zdTaskArgOf<uint32_t> : _zdTaskIntArg<uint32_t> {};

// The progress sink, last parameter of every method: the task's collector.
template <> struct _zdTaskArgOf<ProgressEvent *> {
    static constexpr char kKind = '-';
    using Local = ProgressEvent *;
    static bool read(ClsTask &task, int32_t, Local &v)
    {
        v = task.progressEvent();
        return true;
    }
    static ProgressEvent *pass(Local v) { return v; }
};

// A missing object argument stops the call: no call, no result.
template <typename C> struct _zdTaskArgOf<C *> {
    static_assert(std::is_base_of_v<ClsBase, C>, "object arguments are implementation objects");
    static constexpr char kKind = 'o';
    using Local = C *;
    static bool read(ClsTask &task, int32_t i, Local &v)
    {
        ClsBase *obj = task.getClsArg(i);
        v = obj ? dynamic_cast<C *>(obj) : nullptr;
        return v != nullptr;
    }
    static C *pass(Local v) { return v; }
};
template <typename C> struct _zdTaskArgOf<C &> : _zdTaskArgOf<C *> {
    static C &pass(C *v) { return *v; }
};

template <auto Method, _zdTaskResult R> struct _zdTaskAdapter;

template <typename C, typename Ret, typename... P, Ret (C::*Method)(P...), _zdTaskResult R>
struct _zdTaskAdapter<Method, R> {
    static constexpr size_t kParams = sizeof...(P);
    static_assert(kParams > 0 && std::is_same_v<std::tuple_element_t<kParams - 1, std::tuple<P...>>, ProgressEvent *>,
                  "the method's last parameter is its progress sink");
    static constexpr bool kHasOutput = R == _zdTaskResult::String || R == _zdTaskResult::Bytes;
    static_assert(!kHasOutput || kParams > 1, "a string or bytes result needs an output parameter");
    // Arguments, then the output (when there is one), then the sink.
    static constexpr size_t kArgs = kParams - 1 - (kHasOutput ? 1 : 0);
    static constexpr size_t kOutput = kParams - 2;

    // The argument kinds in order, one letter each ("" for none).
    static std::string argKinds()
    {
        const char all[] = {_zdTaskArgOf<P>::kKind..., 0};
        return std::string(all, kArgs);
    }

    static bool run(ClsBase *target, ClsTask *task)
    {
        if (!target || !task || !task->isValidObject())
            return false;
        C *obj = dynamic_cast<C *>(target);
        if (!obj || !obj->isValidObject())
            return false;
        return call(*obj, *task, std::index_sequence_for<P...>{});
    }

private:
    using Locals = std::tuple<typename _zdTaskArgOf<P>::Local...>;

    static constexpr bool isRead(size_t i) { return i < kArgs || i == kParams - 1; }

    template <size_t... I> static bool call(C &obj, ClsTask &task, std::index_sequence<I...>)
    {
        Locals locals{};
        // Left to right; the output is not an argument.
        const bool ready =
            ((!isRead(I) || _zdTaskArgOf<P>::read(task, int32_t(I), std::get<I>(locals))) &&
             ...);
        if (!ready)
            return false;
        Ret answer = (obj.*Method)(_zdTaskArgOf<P>::pass(std::get<I>(locals))...);
        store(task, answer, locals);
        return true;
    }

    static void store(ClsTask &task, Ret answer, Locals &locals)
    {
        if constexpr (R == _zdTaskResult::Bool)
            task.setResultBool(answer);
        else if constexpr (R == _zdTaskResult::Int)
            task.setResultInt(static_cast<int32_t>(answer));
        else if constexpr (R == _zdTaskResult::Object)
            task.setResultObject(answer);
        else if constexpr (R == _zdTaskResult::String)
            task.setResultString(answer, std::get<kOutput>(locals));
        else
            task.setResultBytes(answer, std::get<kOutput>(locals));
        (void)locals;
    }
};

// One row of a class's list of asynchronous methods: the public name, the
// task function it installs and that function's argument kinds.
struct _zdAsyncMethod {
    const char *name;
    ClsTask::TaskFunction function;
    std::string (*argKinds)();
};

// The row of an asynchronous method that runs Method and stores R.
template <auto Method, _zdTaskResult R> constexpr _zdAsyncMethod asyncMethod(const char *name)
{
    using Adapter = _zdTaskAdapter<Method, R>;
    return {name, &Adapter::run, &Adapter::argKinds};
}
