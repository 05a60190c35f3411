// The public binary-data and string-builder objects, and the HTTP members
// that fill or send them, against the scripted peer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "api/ZdBinData.h"
#include "api/ZdByteData.h"
#include "api/ZdHashtable.h"
#include "api/ZdHttp.h"
#include "api/ZdHttpRequest.h"
#include "api/ZdHttpResponse.h"
#include "api/ZdJsonObject.h"
#include "api/ZdStringBuilder.h"
#include "tests/api/ApiPeer.h"
#include "tests/http/engine/EngineTestSupport.h"

namespace {

using enginetest::loggedField;
using enginetest::loggedHeader;
using enginetest::ScriptedPeer;
using enginetest::sized;

std::string bytesOf(ZdBinData &bd)
{
    ZdByteData out;
    EXPECT_TRUE(bd.GetBytes(out));
    return std::string(reinterpret_cast<const char *>(out.getData()), out.getSize());
}

class ZdHttpHolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start({{"/text", {sized("200 OK", "caf\xC3\xA9 body", "Content-Type: text/plain; charset=utf-8\r\n")}},
                                {"/missing", {sized("404 Not Found", "no")}}}));
    }
    std::string url(const char *path) const { return peer.url(path); }

    ScriptedPeer peer;
};

} // namespace

TEST(ZdBinData, FilledReadBackAndEmptied)
{
    ZdBinData bd;
    EXPECT_EQ(bd.get_NumBytes(), 0);
    ZdByteData in;
    const unsigned char raw[] = {0x00, 0xFF, 0x7F};
    in.append(raw, sizeof raw);
    EXPECT_TRUE(bd.AppendBytes(in));
    EXPECT_TRUE(bd.AppendBytes(in));
    EXPECT_EQ(bd.get_NumBytes(), 6);
    EXPECT_EQ(bytesOf(bd), std::string("\x00\xFF\x7F\x00\xFF\x7F", 6));
    bd.Clear();
    EXPECT_TRUE(bd.get_LastCallSucceeded());
    EXPECT_EQ(bd.get_NumBytes(), 0);
}

TEST(ZdStringBuilder, FilledInTheWrappersModeAndReadBack)
{
    AnsiCodePage page(1252);
    ZdStringBuilder sb;
    EXPECT_TRUE(sb.Append("caf\xE9 "));
    sb.put_Utf8(true);
    EXPECT_TRUE(sb.Append("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(sb.get_Length(), 8);
    EXPECT_STREQ(sb.getAsString(), "caf\xC3\xA9 \xC3\xA9t\xC3\xA9");
    sb.put_Utf8(false);
    EXPECT_STREQ(sb.getAsString(), "caf\xE9 \xE9t\xE9");
    sb.Clear();
    EXPECT_EQ(sb.get_Length(), 0);
}

// Each member reaches its own client method and fills or sends the holder.
TEST_F(ZdHttpHolders, EachMemberFillsOrSendsItsHolder)
{
    ZdHttp http;
    http.put_Utf8(true);
    const std::string body = "caf\xC3\xA9 body";
    const struct {
        const char *name;
        const char *logged; // the client method's log name
        std::function<bool(ZdBinData &, ZdStringBuilder &)> call;
        bool intoBd;
    } cases[] = {
        {"DownloadBd", "DownloadBd", [&](ZdBinData &bd, ZdStringBuilder &) { return http.DownloadBd(url("/text").c_str(), bd); }, true},
        {"QuickGetBd", "QuickGetBd", [&](ZdBinData &bd, ZdStringBuilder &) { return http.QuickGetBd(url("/text").c_str(), bd); }, true},
        // DownloadSb logs under the name of its binary twin.
        {"DownloadSb", "DownloadBd",
         [&](ZdBinData &, ZdStringBuilder &sb) { return http.DownloadSb(url("/text").c_str(), "utf-8", sb); }, false},
        {"QuickGetSb", "QuickGetSb", [&](ZdBinData &, ZdStringBuilder &sb) { return http.QuickGetSb(url("/text").c_str(), sb); }, false},
    };
    for (const auto &c : cases) {
        ZdBinData bd;
        ZdStringBuilder sb;
        sb.put_Utf8(true);
        http.put_LastCallSucceeded(false);
        EXPECT_TRUE(c.call(bd, sb)) << c.name << http.lastLogText();
        EXPECT_TRUE(http.get_LastCallSucceeded()) << c.name;
        EXPECT_NE(std::string(http.lastLogText()).find(c.logged), std::string::npos) << c.name;
        EXPECT_EQ(c.intoBd ? bytesOf(bd) : std::string(sb.getAsString()), body) << c.name;
    }
    ZdBinData none;
    EXPECT_FALSE(http.QuickGetBd(url("/missing").c_str(), none));
    EXPECT_FALSE(http.get_LastCallSucceeded());
}

TEST_F(ZdHttpHolders, HoldersGoOutAsTheBody)
{
    ZdHttp http;
    ZdBinData bd;
    ZdByteData raw;
    const unsigned char bytes[] = {0x00, 0xFF, 'b'};
    raw.append(bytes, sizeof bytes);
    bd.AppendBytes(raw);
    std::unique_ptr<ZdHttpResponse> r(http.PBinaryBd("PUT", url("/text").c_str(), bd, "application/x-raw", false, false));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "PUT");
    EXPECT_EQ(loggedHeader(logged, "content-type"), "application/x-raw");
    EXPECT_EQ(loggedField(logged, "body"), R"(\u0000\u00ffb)");

    ZdStringBuilder sb;
    sb.put_Utf8(true);
    sb.Append("caf\xC3\xA9");
    r.reset(http.PTextSb("POST", url("/text").c_str(), sb, "iso-8859-1", "text/plain", false, false));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "POST");
    EXPECT_EQ(loggedField(logged, "body"), R"(caf\u00e9)");

    // The response's body into the holders.
    ZdBinData back;
    ASSERT_TRUE(r->GetBodyBd(back));
    EXPECT_EQ(bytesOf(back), "caf\xC3\xA9 body");
    ZdStringBuilder text;
    text.put_Utf8(true);
    ASSERT_TRUE(r->GetBodySb(text));
    EXPECT_STREQ(text.getAsString(), "caf\xC3\xA9 body");

    // A request's body from the holders.
    ZdHttpRequest req;
    req.put_Verb("POST");
    req.put_Path("/text");
    ASSERT_TRUE(req.LoadBodyFromBd(bd));
    std::unique_ptr<ZdHttpResponse> sent(http.SynchronousRequest("127.0.0.1", peer.port(), false, req));
    ASSERT_NE(sent, nullptr) << http.lastLogText();
    EXPECT_EQ(loggedField(peer.requests().back(), "body"), R"(\u0000\u00ffb)");
    ASSERT_TRUE(req.LoadBodyFromSb(sb, "utf-8"));
    sent.reset(http.SynchronousRequest("127.0.0.1", peer.port(), false, req));
    ASSERT_NE(sent, nullptr) << http.lastLogText();
    EXPECT_EQ(loggedField(peer.requests().back(), "body"), R"(caf\u00c3\u00a9)");
}

TEST(ZdJsonObject, LoadEditAndEmit)
{
    ZdJsonObject json;
    json.put_Utf8(true);
    ASSERT_TRUE(json.Load("{\"a\":{\"b\":\"caf\xC3\xA9\"}}"));
    EXPECT_EQ(json.get_Size(), 1);
    EXPECT_STREQ(json.stringOf("a.b"), "caf\xC3\xA9");
    EXPECT_EQ(json.stringOf("a.c"), nullptr);
    ASSERT_TRUE(json.UpdateString("a.c", "x"));
    EXPECT_TRUE(json.get_EmitCompact());
    EXPECT_STREQ(json.emit(), "{\"a\":{\"b\":\"caf\xC3\xA9\",\"c\":\"x\"}}");
}

TEST(ZdHashtable, AddLookUpAndRemove)
{
    ZdHashtable table;
    table.put_Utf8(true);
    ASSERT_TRUE(table.AddStr("iss", "svc\xC3\xA9"));
    EXPECT_STREQ(table.lookupStr("iss"), "svc\xC3\xA9");
    EXPECT_EQ(table.lookupStr("absent"), nullptr);
    table.put_LastCallSucceeded(true);
    EXPECT_TRUE(table.Contains("iss"));
    EXPECT_FALSE(table.get_LastCallSucceeded()) << "Contains leaves the flag false";
    EXPECT_TRUE(table.Remove("iss"));
    EXPECT_FALSE(table.Contains("iss"));
    table.AddStr("a", "1");
    table.Clear();
    EXPECT_FALSE(table.Contains("a"));
}

TEST_F(ZdHttpHolders, JsonObjectGoesOutAsTheBody)
{
    ZdHttp http;
    ZdJsonObject json;
    ASSERT_TRUE(json.Load("{\"q\":[1,2]}"));
    std::unique_ptr<ZdHttpResponse> r(http.PostJson3(url("/text").c_str(), "application/json", json));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    EXPECT_TRUE(http.get_LastCallSucceeded());
    const std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "POST");
    EXPECT_EQ(loggedHeader(logged, "content-type"), "application/json");
    EXPECT_EQ(loggedField(logged, "body"), R"({\"q\":[1,2]})");
    std::unique_ptr<ZdTask> task(http.PostJson3Async(url("/text").c_str(), "application/json", json));
    ASSERT_TRUE(task && task->RunSynchronously());
    EXPECT_EQ(loggedField(peer.requests().back(), "body"), R"({\"q\":[1,2]})");
}

TEST(ZdHttpHoldersWithoutObject, MembersRefuseAMissingHolder)
{
    struct BareBd : ZdBinData {
        BareBd() { m_core.detach(); }
    } bd;
    struct BareSb : ZdStringBuilder {
        BareSb() { m_core.detach(); }
    } sb;
    EXPECT_EQ(bd.get_NumBytes(), 0);
    EXPECT_EQ(sb.get_Length(), 0);
    EXPECT_EQ(sb.getAsString(), nullptr);
    ZdHttp http;
    http.put_LastCallSucceeded(true);
    EXPECT_FALSE(http.QuickGetBd("http://127.0.0.1:1/", bd));
    EXPECT_FALSE(http.get_LastCallSucceeded());
    EXPECT_FALSE(http.QuickGetSb("http://127.0.0.1:1/", sb));
    ZdHttpRequest req;
    EXPECT_FALSE(req.LoadBodyFromBd(bd));
    struct BareJson : ZdJsonObject {
        BareJson() { m_core.detach(); }
    } json;
    struct BareTable : ZdHashtable {
        BareTable() { m_core.detach(); }
    } table;
    EXPECT_EQ(json.get_Size(), 0);
    EXPECT_FALSE(json.Load("{}"));
    EXPECT_EQ(json.emit(), nullptr);
    EXPECT_FALSE(table.AddStr("k", "v"));
    EXPECT_EQ(table.lookupStr("k"), nullptr);
    EXPECT_EQ(http.PostJson3("http://127.0.0.1:1/", "application/json", json), nullptr);
}
