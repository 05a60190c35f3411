#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api/AsyncCall.h"
#include "api/TaskAdapter.h"
#include "api/ZdByteData.h"
#include "api/ZdClassWithCallbacks.h"
#include "api/ZdTask.h"
#include "core/buffers/DataBuffer.h"
#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "core/tasks/ClsTask.h"
#include "core/tasks/ZdThreadPool.h"
#include "os/io/ClsStream.h"

namespace {

// An implementation class with one method of each remaining shape: an
// object result, an integer result with an object argument, and a flag over
// bool, string and bytes arguments.
class Counter : public ClsBase {
public:
    static constexpr int32_t kClassId = 91;
    explicit Counter(int32_t v = 0) : value(v) { m_classId = kClassId; }

    Counter *Spawn(int32_t start, ProgressEvent *event)
    {
        seenEvent = event;
        return new Counter(start);
    }
    int32_t Add(int32_t n, Counter &other, ProgressEvent *) { return value + n + other.value; }
    bool Flags(bool flag, XString &text, DataBuffer &bytes, ProgressEvent *)
    {
        seen = std::string(flag ? "T:" : "F:") + text.getUtf8() + ":" + std::to_string(bytes.getSize());
        return flag;
    }

    int32_t value;
    std::string seen;
    ProgressEvent *seenEvent = nullptr;
};

// A public wrapper over either implementation, for the frame only.
template <typename Impl> class Wrapper : public ZdClassWithCallbacks {
public:
    explicit Wrapper(Impl *impl) { m_core.attach(impl); }
    Impl *impl() { return static_cast<Impl *>(checkedImpl()); }
};

using R = _zdTaskResult;

// Each asynchronous method of the test classes with the kinds it must read.
struct Row {
    _zdAsyncMethod method;
    const char *kinds;
};

const Row kRows[] = {
    {asyncMethod<&ClsStream::ReadString, R::String>("ReadStringAsync"), ""},
    {asyncMethod<&ClsStream::ReadNBytes, R::Bytes>("ReadNBytesAsync"), "i"},
    {asyncMethod<&ClsStream::ReadBytesENC, R::String>("ReadBytesENCAsync"), "s"},
    {asyncMethod<&ClsStream::ReadNBytesENC, R::String>("ReadNBytesENCAsync"), "is"},
    {asyncMethod<&ClsStream::ReadUntilMatch, R::String>("ReadUntilMatchAsync"), "s"},
    {asyncMethod<&ClsStream::WriteBytes, R::Bool>("WriteBytesAsync"), "y"},
    {asyncMethod<&ClsStream::WriteByte, R::Bool>("WriteByteAsync"), "i"},
    {asyncMethod<&ClsStream::WriteBytesENC, R::Bool>("WriteBytesENCAsync"), "ss"},
    {asyncMethod<&ClsStream::RunStream, R::Bool>("RunStreamAsync"), ""},
    {asyncMethod<&Counter::Spawn, R::Object>("SpawnAsync"), "i"},
    {asyncMethod<&Counter::Add, R::Int>("AddAsync"), "io"},
    {asyncMethod<&Counter::Flags, R::Bool>("FlagsAsync"), "bsy"},
};

const _zdAsyncMethod &row(const char *name)
{
    for (const Row &r : kRows)
        if (std::string(r.method.name) == name)
            return r.method;
    ADD_FAILURE() << name;
    return kRows[0].method;
}

ClsStream *streamOver(const char *bytes)
{
    ClsStream *s = new ClsStream();
    DataBuffer db;
    db.append(bytes, static_cast<uint32_t>(std::strlen(bytes)));
    s->SetSourceBytes(db);
    return s;
}

} // namespace

TEST(AsyncMethods, EveryRowReadsItsKindsInOrder)
{
    for (const Row &r : kRows)
        EXPECT_EQ(r.method.argKinds(), r.kinds) << r.method.name;
}

TEST(AsyncMethods, ResultsByKind)
{
    Wrapper<ClsStream> stream(streamOver("abcdef\r\nrest"));
    std::unique_ptr<ZdTask> bytes(startAsync(stream, "ReadNBytesAsync", row("ReadNBytesAsync").function, 3));
    ASSERT_NE(bytes, nullptr);
    EXPECT_STREQ(bytes->status(), "loaded");
    EXPECT_NE(std::string(stream.lastLogText()).find("ReadNBytesAsync"), std::string::npos);
    ASSERT_TRUE(bytes->RunSynchronously());
    EXPECT_STREQ(bytes->resultType(), "bytes");
    ZdByteData out;
    ASSERT_TRUE(bytes->GetResultBytes(out));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.getData()), out.getSize()), "abc");

    std::unique_ptr<ZdTask> text(startAsync(stream, "ReadUntilMatchAsync", row("ReadUntilMatchAsync").function, "\r\n"));
    ASSERT_TRUE(text->RunSynchronously());
    EXPECT_STREQ(text->resultType(), "string");
    EXPECT_STREQ(text->getResultString(), "def\r\n");

    Wrapper<Counter> counter(new Counter(10));
    Wrapper<Counter> other(new Counter(5));
    std::unique_ptr<ZdTask> sum(startAsync(counter, "AddAsync", row("AddAsync").function, 7, other.impl()));
    ASSERT_TRUE(sum->RunSynchronously());
    EXPECT_STREQ(sum->resultType(), "int");
    EXPECT_EQ(sum->GetResultInt(), 22);

    ZdByteData three;
    three.appendStr("xyz");
    counter.put_Utf8(true);
    std::unique_ptr<ZdTask> flags(startAsync(counter, "FlagsAsync", row("FlagsAsync").function, true, "\xC3\xA9", three));
    EXPECT_TRUE(flags->get_Utf8());
    counter.put_Utf8(false);
    ASSERT_TRUE(flags->RunSynchronously());
    EXPECT_STREQ(flags->resultType(), "bool");
    EXPECT_TRUE(flags->GetResultBool());
    EXPECT_FALSE(flags->get_LastCallSucceeded());
    EXPECT_EQ(counter.impl()->seen, "T:\xC3\xA9:3");

    std::unique_ptr<ZdTask> spawn(startAsync(counter, "SpawnAsync", row("SpawnAsync").function, 42));
    ASSERT_TRUE(spawn->RunSynchronously());
    EXPECT_STREQ(spawn->resultType(), "object");
    EXPECT_NE(counter.impl()->seenEvent, nullptr);
    ClsTask *task = static_cast<ClsTask *>(spawn->checkedImpl());
    ClsBase *made = task->GetResultObject(Counter::kClassId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<Counter *>(made)->value, 42);
    EXPECT_EQ(made->refCount(), 1); // the task's: the method's first reference passed to it
}

TEST(AsyncMethods, AMissingObjectArgumentMakesNoCall)
{
    Wrapper<Counter> counter(new Counter(1));
    std::unique_ptr<ZdTask> sum(
        startAsync(counter, "AddAsync", row("AddAsync").function, 7, static_cast<ClsBase *>(nullptr)));
    ASSERT_NE(sum, nullptr);
    sum->RunSynchronously();
    EXPECT_STREQ(sum->status(), "completed");
    EXPECT_STREQ(sum->resultType(), "void");
}

TEST(AsyncMethods, WithoutALiveImplementationNothingIsMade)
{
    Wrapper<Counter> none(nullptr);
    EXPECT_EQ(startAsync(none, "SpawnAsync", row("SpawnAsync").function, 1), nullptr);
}

TEST(AsyncMethods, TheTaskOutlivesItsWrapperOnThePool)
{
    auto *counter = new Wrapper<Counter>(new Counter(3));
    auto *other = new Wrapper<Counter>(new Counter(4));
    std::unique_ptr<ZdTask> sum(startAsync(*counter, "AddAsync", row("AddAsync").function, 2, other->impl()));
    delete counter;
    delete other;
    ASSERT_TRUE(sum->Run());
    ASSERT_TRUE(sum->Wait(10000));
    EXPECT_STREQ(sum->status(), "completed");
    EXPECT_EQ(sum->GetResultInt(), 9);
    sum.reset();
    _zdThreadPool::finalize();
    EXPECT_EQ(_zdThreadPool::liveThreadCount(), 0);
}
