/*
 * Exercises what the public wrappers share whatever class they wrap: their answers when no
 * implementation exists, the version and saved log, the mode handed to newly made objects, and the
 * process-wide binding code. The narrow, wide and UTF-16 forms are compared where they differ. The
 * binding code outlives the object that sets it, so the tests that change it run in a fixture that
 * restores it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "api/ZdMultiByteBase.h"
#include "api/ZdString.h"
#include "api/ZdTask.h"
#include "core/objects/ClsBase.h"
#include "core/tasks/ClsTask.h"
#include "text/UnicodeTransform.h"

namespace {

// A narrow wrapper whose constructor made no implementation.
class EmptyWrapper : public ZdMultiByteBase {
};

// Puts the process-wide binding code and four-byte flag back after a test.
class BindingCode : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Both values are process-wide; left changed, they would alter the text conversions of
        // tests that run later.
        ClsBase::setBindingCode(0);
        fourByteUtf8Allowed.store(true);
    }
};

const std::string kEmoji = "\xF0\x9F\x98\x80";           // U+1F600
// The same character as two surrogates, D83D and DE00, each written as three bytes: six bytes
// instead of four.
const std::string kEmojiCesu = "\xED\xA0\xBD\xED\xB8\x80"; // its surrogates

} // namespace

TEST(WrapperFrame, WithoutAnImplementation)
{
    EmptyWrapper w;
    EXPECT_STREQ(w.lastLogText(), "m_base is NULL.");
    EXPECT_STREQ(w.version(), "");
    EXPECT_STREQ(w.debugLogPath(), "");
    EXPECT_FALSE(w.SaveLastLogXml("unused.xml"));
    EXPECT_FALSE(w.get_LastCallSucceeded());
    EXPECT_EQ(w.checkedImpl(), nullptr);
}

TEST(WrapperFrame, VersionAndLogOfALiveImplementation)
{
    ZdTask task;
    EXPECT_STREQ(task.version(), "2.1.0.17");
    ZdString out;
    task.get_Version(out);
    EXPECT_STREQ(out.getUtf8(), "2.1.0.17");
    EXPECT_NE(task.lastLogText(), nullptr);
    const std::string xml = ::testing::TempDir() + "wrapper_frame_log.xml";
    ASSERT_TRUE(task.SaveLastLogXml(xml.c_str()));
    // A result of 0 means that the file was there to be removed. Removing it also makes the next
    // save prove that it wrote a file of its own.
    EXPECT_EQ(std::remove(xml.c_str()), 0);
    ZdTaskU utf16;
    // Widening the path one char at a time is correct only while it is plain ASCII.
    EXPECT_TRUE(utf16.SaveLastLogXml(std::u16string(xml.begin(), xml.end()).c_str()));
    EXPECT_EQ(std::remove(xml.c_str()), 0);
    EXPECT_EQ(std::u16string(utf16.version()), u"2.1.0.17");
}

TEST(WrapperFrame, ANewObjectTakesTheCreatorsMode)
{
    for (bool utf8 : {false, true}) {
        ZdTask creator;
        creator.put_Utf8(utf8);
        // Set to false first, so that the true expected after wrapNew must come from that call.
        creator.put_LastCallSucceeded(false);
        ZdTask *made = creator.wrapNew<ZdTask>(ClsTask::createNew());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->get_Utf8(), utf8);
        EXPECT_TRUE(creator.get_LastCallSucceeded());
        EXPECT_NE(made->checkedImpl(), nullptr);
        // The new wrapper belongs to the caller.
        delete made;
        EXPECT_EQ(creator.wrapNew<ZdTask>(static_cast<ClsTask *>(nullptr)), nullptr);
    }
}

TEST_F(BindingCode, Code13WritesSupplementaryCharactersAsSurrogatesExceptThroughUtf16)
{
    struct Case {
        const char *through;
        void (*set)();
        const std::string &expected;
    };
    const Case cases[] = {
        {"narrow", [] { ZdTask().setBindingCode(13); }, kEmojiCesu},
        {"wide", [] { ZdTaskW().setBindingCode(13); }, kEmojiCesu},
        {"utf16", [] { ZdTaskU().setBindingCode(13); }, kEmoji},
    };
    for (const Case &c : cases) {
        c.set();
        EXPECT_EQ(ClsBase::bindingCode(), 13) << c.through;
        // Created after the code is set, because the code decides how the text is written out as
        // UTF-8.
        ZdString s(kEmoji.c_str(), true);
        EXPECT_EQ(std::string(s.getUtf8()), c.expected) << c.through;
        // Called by hand between the cases, so that the four-byte flag cleared by one does not
        // carry over into the next.
        TearDown();
    }
    ZdTask fresh;
    fresh.setBindingCode(13);
    // Asks a wrapper created after the code was set: under code 13 new objects start in UTF-8
    // mode.
    EXPECT_TRUE(ZdTask().get_Utf8());
}
