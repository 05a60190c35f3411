// The transport's message parsers on whole, cut-short and mistyped
// payloads: each failing step names itself in the log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/containers/ExtPtrArray.h"
#include "core/strings/XString.h"
#include "net/ssh/SshChannel.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"
#include "tests/os/RecordingLog.h"

namespace {

DataBuffer str(const char *text)
{
    DataBuffer b;
    SshMessage::packString(text, b);
    return b;
}

DataBuffer u32(uint32_t v)
{
    DataBuffer b;
    SshMessage::packUint32(v, b);
    return b;
}

// A boolean takes a single byte on the wire.
DataBuffer flag(bool on)
{
    DataBuffer b;
    b.appendChar(on ? 1 : 0);
    return b;
}

// Joins name and value into one field, so that cutting a message short drops an extension as a
// whole.
DataBuffer pair(const char *name, const char *value)
{
    DataBuffer b = str(name);
    b.appendDb(str(value));
    return b;
}

// Writes the type and then the first count fields, which lets a test cut a payload at any field
// boundary. count must not exceed the number of fields.
DataBuffer message(unsigned char type, const std::vector<DataBuffer> &fields, size_t count)
{
    DataBuffer m;
    m.appendChar(type);
    for (size_t i = 0; i < count; ++i)
        m.appendDb(fields[i]);
    return m;
}

using Parser = std::function<bool(const DataBuffer &, LogBase &)>;

// One parser with a complete message for it. The fields must match the parser's steps one to one,
// since the test derives the expected step number from their position.
struct Row {
    const char *name;
    unsigned char type;
    std::vector<DataBuffer> fields;
    Parser parse;
    const char *error; // numbered "(1)", "(2)", ... per step
};

std::vector<Row> rows()
{
    // Static, because the parsers run after rows() has returned, and lambdas without captures can
    // still use static locals. All rows share these outputs, so their content means nothing from
    // one row to the next.
    static XString xs1, xs2;
    static StringBuffer sb;
    static uint32_t u = 0;
    static bool b = false;
    static SshChannel channel;
    return {
        {"banner", 53, {str("Welcome"), str("en")},
         [](const DataBuffer &p, LogBase &log) { return SshTransport::parseBanner(p, xs1, xs2, log); },
         "Error parsing banner message"},
        {"global request", 80, {str("keepalive@openssh.com"), flag(true)},
         [](const DataBuffer &p, LogBase &log) { return SshTransport::parseGlobalRequest(p, xs1, b, log); },
         "Error parsing global request"},
        {"info request", 60, {str("n"), str("i"), str("l"), u32(1), str("Password: "), flag(false)},
         [](const DataBuffer &p, LogBase &log) {
             // The list owns what the parser puts in and frees it at the end of each run,
             // cut-short ones included.
             ExtPtrArray prompts;
             prompts.setOwnsItems(true);
             return SshTransport::parseUserAuthInfoRequest(p, prompts, log, b);
         },
         "Error parsing userauth info request"},
        {"userauth failure", 51, {str("publickey,password"), flag(false)},
         [](const DataBuffer &p, LogBase &log) {
             ExtPtrArray methods;
             methods.setOwnsItems(true);
             return SshTransport::parseUserAuthFailure(p, methods, b, log);
         },
         "Error parsing userauth failure"},
        {"disconnect", 1, {u32(11), str("bye")},
         [](const DataBuffer &p, LogBase &log) { return SshTransport::parseDisconnect(p, u, sb, log); },
         "Error parsing disconnect"},
        {"open failure", 92, {u32(100), u32(2), str("refused")},
         [](const DataBuffer &p, LogBase &log) { return SshTransport::parseChannelOpenFailure(p, u, sb, log); },
         "Error parsing channel open failure"},
        {"ext info", 7, {u32(1), pair("server-sig-algs", "rsa-sha2-512")},
         [](const DataBuffer &p, LogBase &log) {
             std::vector<std::string> names;
             return SshTransport::parseExtInfo(p, b, names, log);
         },
         "Error parsing EXT_INFO"},
        {"open confirmation", 91, {u32(100), u32(7), u32(2097152), u32(32768)},
         [](const DataBuffer &p, LogBase &log) { return SshTransport::parseChannelOpenConfirmation(p, channel, log); },
         "Error parsing channel open response"},
    };
}

} // namespace

TEST(SshMessageParsers, EachFailingStepLogsItsNumber)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        RecordingLog whole;
        // The whole message has to pass first; otherwise the failures below would prove nothing
        // about the cuts.
        EXPECT_TRUE(row.parse(message(row.type, row.fields, row.fields.size()), whole));
        EXPECT_TRUE(whole.errors.empty());

        RecordingLog wrongType;
        // All fields are present and only the type is off by one, so the type check alone can
        // fail, as step 1.
        EXPECT_FALSE(row.parse(message(row.type + 1, row.fields, row.fields.size()), wrongType));
        EXPECT_TRUE(wrongType.hasError(std::string(row.error) + " (1)"));

        for (size_t kept = 0; kept < row.fields.size(); ++kept) {
            RecordingLog log;
            EXPECT_FALSE(row.parse(message(row.type, row.fields, kept), log)) << kept << " fields";
            // Step 1 is the type and field 0 is step 2, hence kept + 2. A disconnect without
            // fields fails at (2), and one that holds only its reason code at (3).
            const std::string expected = std::string(row.error) + " (" + std::to_string(kept + 2) + ")";
            EXPECT_TRUE(log.hasError(expected)) << "expected " << expected;
        }
    }
}

TEST(SshMessageParsers, ChannelNumberOfEachMessage)
{
    // A type 90 message does not begin with the recipient's channel, so its first number must not
    // be taken for one, unlike in type 91. The last case has one byte where the number needs four.
    const struct {
        const char *what;
        DataBuffer payload;
        int32_t expected;
    } cases[] = {
        {"empty", DataBuffer(), -1},
        {"KEXINIT", message(20, {u32(5)}, 1), -1},
        {"WINDOW_ADJUST", message(93, {u32(5), u32(1000)}, 2), 5},
        {"FAILURE", message(100, {u32(123456)}, 1), 123456},
        {"OPEN_CONFIRMATION", message(91, {u32(7)}, 1), 7},
        {"CHANNEL_OPEN is no channel message", message(90, {u32(7)}, 1), -1},
        {"cut short", message(94, {flag(true)}, 1), -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SshTransport::getChannelNumber(c.payload), c.expected) << c.what;
    // An empty payload has no type byte; 999999 lies outside the range of a byte and cannot be
    // confused with a real type.
    EXPECT_EQ(SshTransport::sshMessageType(DataBuffer()), 999999u);
    EXPECT_EQ(SshTransport::sshMessageType(message(94, {}, 0)), 94u);
}

TEST(SshMessageParsers, ChannelDataAppendsOnlyWhatTheMessageHolds)
{
    RecordingLog log;
    DataBuffer dest;
    // The 100 bytes already present tell appending from replacing: with the 10 new ones the buffer
    // must hold 110, while the reported length stays 10.
    dest.appendCharN('x', 100);
    int32_t ch = 0;
    // Both start at values the message does not carry, so the checks below show that they were
    // written.
    uint32_t code = 9, length = 0;
    ASSERT_TRUE(SshTransport::parseExtendedData(message(95, {u32(3), u32(1), str("0123456789")}, 3), ch, code,
                                                length, false, dest, log));
    EXPECT_EQ(ch, 3);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(length, 10u) << "the bytes this message brought, not the buffer's size";
    EXPECT_EQ(dest.getSize(), 110u);

    // The data string claims 50 bytes and holds 4: nothing is appended.
    DataBuffer lying = message(94, {u32(3), u32(50)}, 2);
    lying.appendStr("abcd");
    ASSERT_FALSE(SshTransport::parseChannelData(lying, ch, length, false, dest, log));
    EXPECT_EQ(dest.getSize(), 110u);
    // The length field alone is what the length-only forms report.
    ASSERT_TRUE(SshTransport::parseChannelData(lying, ch, length, true, dest, log));
    EXPECT_EQ(length, 50u);
    ASSERT_TRUE(SshTransport::parseChannelDataLength(lying, ch, length, log));
    EXPECT_EQ(length, 50u);

    RecordingLog wrong;
    // Type 95 carries an extra code before its data and must not pass as type 94. The channel
    // number falls back to -1, so the 3 from the calls before cannot be mistaken for a result.
    EXPECT_FALSE(SshTransport::parseChannelData(message(95, {u32(3), str("a")}, 2), ch, length, false, dest, wrong));
    EXPECT_TRUE(wrong.hasError("Parsing MSG_CHANNEL_DATA failed."));
    EXPECT_TRUE(wrong.hasData("mType=95"));
    EXPECT_EQ(ch, -1);
    EXPECT_FALSE(SshTransport::parseChannelDataLength(message(93, {u32(3)}, 1), ch, length, wrong));
    EXPECT_TRUE(wrong.hasError("Parsing MSG_CHANNEL_DATA length failed."));
}

TEST(SshMessageParsers, InfoRequestPromptsAndPasswordChange)
{
    // The request for a new password is recognised from the wording of the instruction or of the
    // prompt, whatever the case of the letters.
    const struct {
        const char *what, *instruction, *prompt;
        bool change;
    } cases[] = {
        {"plain", "", "Password: ", false},
        {"instruction in capitals", "Your password has EXPIRED", "Password: ", true},
        {"prompt in mixed case", "", "Enter New Password: ", true},
        {"change requested", "", "Password change requested. Old password: ", true},
    };
    for (const auto &c : cases) {
        RecordingLog log;
        ExtPtrArray prompts;
        prompts.setOwnsItems(true);
        // Starts as the opposite of the expected answer, so the parser has to write the flag in
        // both directions.
        bool change = !c.change;
        ASSERT_TRUE(SshTransport::parseUserAuthInfoRequest(
            message(60, {str("n"), str(c.instruction), str(""), u32(1), str(c.prompt), flag(false)}, 6), prompts,
            log, change))
            << c.what;
        EXPECT_EQ(change, c.change) << c.what;
        ASSERT_EQ(prompts.getSize(), 1) << c.what;
        EXPECT_STREQ(prompts.sbTextAt(0), c.prompt);
    }

    // Two prompts announced, one carried: the first stays in the list.
    RecordingLog log;
    ExtPtrArray prompts;
    prompts.setOwnsItems(true);
    bool change = false;
    EXPECT_FALSE(SshTransport::parseUserAuthInfoRequest(
        message(60, {str("n"), str("i"), str("l"), u32(2), str("One: "), flag(true)}, 6), prompts, log, change));
    // The steps do not count on across prompts: type, name, instruction, language and count are 1
    // to 5, and the text of any prompt is 6. The second prompt therefore fails at (6) and not at
    // (8).
    EXPECT_TRUE(log.hasError("Error parsing userauth info request (6)"));
    // A failed parse does not empty the list, so its owner still has entries to free.
    ASSERT_EQ(prompts.getSize(), 1);
    EXPECT_STREQ(prompts.sbTextAt(0), "One: ");
}

TEST(SshMessageParsers, RequestsAndFailureLists)
{
    int32_t ch = 0;
    StringBuffer type;
    bool wantReply = false;
    uint32_t status = 0;
    // The reply flag sits between the request name and the status and has to be read past, though
    // it is not handed out.
    ASSERT_TRUE(SshTransport::parseExitStatus(message(98, {u32(4), str("exit-status"), flag(false), u32(3)}, 4), ch,
                                              type, status));
    EXPECT_EQ(ch, 4);
    EXPECT_STREQ(type.getString(), "exit-status");
    EXPECT_EQ(status, 3u);
    // The message ends after the channel number. Even that number is withdrawn, and the type left
    // from the call above is cleared.
    EXPECT_FALSE(SshTransport::parseChannelRequest(message(97, {u32(4)}, 1), ch, type, wantReply));
    EXPECT_EQ(ch, -1);
    EXPECT_TRUE(type.isEmpty());

    RecordingLog log;
    ExtPtrArray methods;
    methods.setOwnsItems(true);
    bool partial = false;
    ASSERT_TRUE(SshTransport::parseUserAuthFailure(message(51, {str("publickey,password"), flag(true)}, 2), methods,
                                                   partial, log));
    EXPECT_TRUE(partial);
    ASSERT_EQ(methods.getSize(), 2);
    // The names are stored as XString objects in the server's order, which the cast relies on.
    EXPECT_STREQ(static_cast<XString *>(methods.elementAt(1))->getUtf8(), "password");

    // Both start with old content to show what a failed parse leaves: the reason that was read
    // replaces the 7, and the missing description is emptied rather than kept.
    StringBuffer description("old");
    uint32_t reason = 7;
    RecordingLog cut;
    EXPECT_FALSE(SshTransport::parseDisconnect(message(1, {u32(2)}, 1), reason, description, cut));
    EXPECT_EQ(reason, 2u) << "fields read so far stay";
    EXPECT_TRUE(description.isEmpty());
}

// EXT_INFO: the names of "server-sig-algs" whatever stands around it; a
// count larger than the extensions present fails without reading past them.
TEST(SshMessageParsers, ExtInfoServerSigAlgs)
{
    RecordingLog log;
    bool has = false;
    std::vector<std::string> names;
    // The wanted extension stands between two others, and the empty name between its two commas
    // must not reach the list.
    const DataBuffer full = message(7, {u32(3), pair("delay-compression", "x"),
                                        pair("server-sig-algs", "ssh-ed25519,rsa-sha2-256,,rsa-sha2-512"),
                                        pair("ping@openssh.com", "0")},
                                    4);
    ASSERT_TRUE(SshTransport::parseExtInfo(full, has, names, log));
    EXPECT_TRUE(has);
    EXPECT_EQ(names, (std::vector<std::string>{"ssh-ed25519", "rsa-sha2-256", "rsa-sha2-512"}));
    // Reuses has and names from the call above on purpose: both have to be reset when the list is
    // absent, or an earlier answer would linger.
    ASSERT_TRUE(SshTransport::parseExtInfo(message(7, {u32(1), pair("no-flow-control", "p")}, 2), has, names, log));
    EXPECT_FALSE(has);
    EXPECT_TRUE(names.empty());
    // The count claims over four billion extensions and one follows. Reading stops at the second,
    // and the error is (3) because every extension is step 3.
    EXPECT_FALSE(SshTransport::parseExtInfo(message(7, {u32(0xFFFFFFFF), pair("server-sig-algs", "ssh-rsa")}, 2), has,
                                            names, log));
    EXPECT_TRUE(log.hasError("Error parsing EXT_INFO (3)"));
}
