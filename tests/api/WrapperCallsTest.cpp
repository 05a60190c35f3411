#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api/WrapperCalls.h"
#include "api/ZdBaseProgress.h"
#include "api/ZdByteData.h"
#include "api/ZdClassWithCallbacks.h"
#include "api/ZdString.h"
#include "api/ZdTask.h"
#include "core/objects/ZdWeakPtr.h"
#include "core/tasks/ClsTask.h"
#include "os/io/ClsStream.h"

namespace {

// Makes tasks, so that a method can hand back a new public object, and
// reports progress to the sink it is given.
class TaskFactory : public ClsBase {
public:
    ClsTask *MakeTask(XString &userText, ProgressEvent *event)
    {
        sink = event;
        if (event) {
            bool abort = false;
            event->PercentDone(50, &abort);
        }
        if (userText.isEmpty())
            return nullptr;
        ClsTask *task = ClsTask::createNew();
        task->put_UserText(userText);
        return task;
    }
    ProgressEvent *sink = nullptr;
};

// Whether the text a member receives is marked for wiping.
bool receivedSecure(TaskFactory &, XString &text) { return text.isSecure() && std::strcmp(text.getUtf8(), "pw") == 0; }

// What an argument's reference count is while a member runs.
int32_t refCountDuring(TaskFactory &, ClsStream &s) { return s.refCount(); }

// A wrapper over an implementation class, to drive the forwarding shapes.
template <typename Impl> class Wrapper : public ZdClassWithCallbacks {
public:
    explicit Wrapper(Impl *impl) { m_core.attach(impl); }
};
using StreamWrapper = Wrapper<ClsStream>;

class Percent : public ZdBaseProgress {
public:
    bool percentDone(int percent) override
    {
        last = percent;
        return false;
    }
    int last = -1;
};

} // namespace

TEST(WrapperCalls, TextProperty)
{
    StreamWrapper w(new ClsStream());
    putText<&ClsStream::put_StringCharset>(w, "windows-1252");
    EXPECT_STREQ(textProperty<&ClsStream::get_StringCharset>(w), "windows-1252");
    ZdString out;
    getText<&ClsStream::get_StringCharset>(w, out);
    EXPECT_STREQ(out.getUtf8(), "windows-1252");
    w.put_LastCallSucceeded(false);
    putText<&ClsStream::put_StringCharset>(w, "utf-8");
    EXPECT_FALSE(w.get_LastCallSucceeded());
}

TEST(WrapperCalls, ValuePropertiesAnswerZeroWithoutAnImplementation)
{
    StreamWrapper w(new ClsStream());
    putValue<&ClsStream::put_ReadTimeoutMs>(w, 1234);
    EXPECT_EQ(getValue<&ClsStream::get_ReadTimeoutMs>(w), 1234);
    putValue<&ClsStream::put_StringBom>(w, true);
    EXPECT_TRUE(getValue<&ClsStream::get_StringBom>(w));

    StreamWrapper none(nullptr);
    putValue<&ClsStream::put_ReadTimeoutMs>(none, 1);
    EXPECT_EQ(getValue<&ClsStream::get_ReadTimeoutMs>(none), 0);
    EXPECT_FALSE(getValue<&ClsStream::get_StringBom>(none));
    EXPECT_STREQ(textProperty<&ClsStream::get_StringCharset>(none), "");
    EXPECT_FALSE(callFlag<&ClsStream::WriteClose>(none));
    EXPECT_EQ(textRing<&ClsStream::ReadToCRLF>(none), nullptr);
}

TEST(WrapperCalls, MethodsByShape)
{
    StreamWrapper w(new ClsStream());
    ZdByteData bytes;
    bytes.appendStr("line one\r\nline two");
    ASSERT_TRUE(callFlag<&ClsStream::SetSourceBytes>(w, bytes));
    EXPECT_TRUE(w.get_LastCallSucceeded());
    ZdString first;
    ASSERT_TRUE(callText<&ClsStream::ReadToCRLF>(w, first));
    EXPECT_STREQ(first.getUtf8(), "line one\r\n");
    EXPECT_STREQ(textRing<&ClsStream::ReadUntilMatch>(w, "two"), "line two");

    // A public argument without its inner object fails before any call.
    StreamWrapper other(nullptr);
    EXPECT_FALSE(callFlag<&ClsStream::SetSourceStream>(w, other));
    EXPECT_FALSE(w.get_LastCallSucceeded());
    StreamWrapper source(new ClsStream());
    EXPECT_TRUE(callFlag<&ClsStream::SetSourceStream>(w, source));
}

// A password reaches the member in a copy marked for wiping; other text does not.
TEST(WrapperCalls, SecretTextIsMarkedForWiping)
{
    Wrapper<TaskFactory> w(new TaskFactory());
    EXPECT_TRUE(callKept<&receivedSecure>(w, false, ZdSecretText{"pw"}));
    EXPECT_FALSE(callKept<&receivedSecure>(w, false, "pw"));
}

// An argument's implementation carries one more reference while the call runs, and only then.
TEST(WrapperCalls, ArgumentHeldForTheCall)
{
    Wrapper<TaskFactory> w(new TaskFactory());
    StreamWrapper arg(new ClsStream());
    const int32_t before = arg.checkedImpl()->refCount();
    EXPECT_EQ(callKept<&refCountDuring>(w, 0, arg), before + 1);
    EXPECT_EQ(arg.checkedImpl()->refCount(), before);
}

TEST(WrapperCalls, ANewObjectInTheCallersModeAndTheCallbackSink)
{
    Wrapper<TaskFactory> w(new TaskFactory());
    auto *factory = dynamic_cast<TaskFactory *>(w.checkedImpl());
    w.put_Utf8(true);
    std::unique_ptr<ZdTask> task(callNew<ZdTask, &TaskFactory::MakeTask>(w, "\xC3\xA9t\xC3\xA9"));
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->get_Utf8());
    EXPECT_STREQ(task->userText(), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(w.get_LastCallSucceeded());
    EXPECT_EQ(factory->sink, nullptr);

    Percent progress;
    progress.getWeakPtr()->addRef();
    w.setEventCallbackRef(progress.getWeakPtr(), PevCallbackRouter::kHttpProgress);
    EXPECT_EQ((callNew<ZdTask, &TaskFactory::MakeTask>(w, "")), nullptr);
    EXPECT_FALSE(w.get_LastCallSucceeded());
    EXPECT_NE(factory->sink, nullptr);
    EXPECT_EQ(progress.last, 50);
}
