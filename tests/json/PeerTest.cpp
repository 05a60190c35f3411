// What the emitter writes against jq and Python's json module: hostile names
// and values in every layout, and load-and-emit of valid documents compared
// with jq's own reading.
#include <gtest/gtest.h>

#include "JsonTestSupport.h"

namespace {

const char *kHostile[] = {
    "plain", "quote\"d", "back\\slash", "ctl\x01\x1f\x7f", "tab\tnl\ncr\r", "\xF0\x9F\x98\x80 non-BMP",
    "\xC3\xA9t\xC3\xA9", "</script>", "\\u0041 literal", "", "\"},\"x\":{\"",
};

} // namespace

TEST(JsonPeers, HostileNamesAndValuesInEveryLayout)
{
    requirePeer("jq");
    JsonObj obj;
    for (const char *text : kHostile) {
        XString name(text), value(text), arrayName((std::string(text) + "#a").c_str()),
            objectName((std::string(text) + "#o").c_str());
        ASSERT_TRUE(obj->AppendString(name, value));
        JsonArr arr(obj->AppendArray(arrayName));
        ASSERT_TRUE(arr->AddStringAt(-1, value));
        JsonObj inner(obj->AppendObject(objectName));
        ASSERT_TRUE(inner->AppendString(name, value));
        XString path("p"), v(text);
        ASSERT_TRUE(inner->UpdateString(path, v));
    }
    for (bool compact : {true, false})
        for (bool crlf : {true, false})
            ASSERT_TRUE(peersAccept(emit(*obj, compact, crlf))) << compact << crlf;

    // jq reads back every name and value as it was given.
    TempFile file(emit(*obj));
    const std::string entries = "[to_entries[] | select(.value|type==\"string\") | .key + \"=\" + .value]";
    const std::string arrays = "[to_entries[] | select(.value|type==\"array\") | .key + \"=\" + .value[0]]";
    const std::string objects = "[.[] | objects | to_entries[0] | .key + \"=\" + .value]";
    std::string strings, inArrays;
    for (const char *text : kHostile) {
        strings += std::string(text) + "=" + text + '\x1e';
        inArrays += std::string(text) + "#a=" + text + '\x1e';
    }
    for (const auto &[filter, expected] :
         {std::pair{entries, strings}, std::pair{arrays, inArrays}, std::pair{objects, strings}}) {
        PeerResult r = runPeer("jq -j '" + filter + " | map(. + \"\\u001e\") | add' " + file.path());
        EXPECT_EQ(r.out, expected) << filter;
    }
}

TEST(JsonPeers, LoadAndEmitKeepsValidDocuments)
{
    requirePeer("jq");
    const char *docs[] = {
        R"({})",
        R"({"a":[],"b":{},"c":"","d":[[[]]],"e":[{}]})",
        R"({"n":[0,-0,1.5e-7,-12345678901234567890,3E+2],"t":true,"f":false,"z":null})",
        R"({"s":"\u00e9\ud83d\ude00\n\t\"\\\/","k\u0041":"\u0000x"})",
        "{\n  \"deep\": {\"a\": [1, {\"b\": [2, {\"c\": \"\xE2\x82\xAC\"}]}]},\r\n  \"dup\": 1\n}",
    };
    for (const char *doc : docs)
        for (bool compact : {true, false}) {
            const std::string out = roundTrip(doc, compact, !compact);
            EXPECT_TRUE(peersAccept(out)) << doc;
            EXPECT_EQ(jqCanonical(out), jqCanonical(doc)) << doc;
        }
}

TEST(JsonPeers, PythonGeneratedDocument)
{
    requirePeer("python3");
    const std::string script = std::string(ZD_PYTHON) + " -c '"
                               "import json,random\n"
                               "random.seed(7)\n"
                               "def v(d):\n"
                               "  r=random.random()\n"
                               "  if d>5 or r<0.3: return random.choice([1,-2.5,True,False,None,\"s\\u00e9\\\"\",\"\"])\n"
                               "  if r<0.6: return [v(d+1) for _ in range(random.randint(0,4))]\n"
                               "  return {\"k%d\\\\\" % i: v(d+1) for i in range(random.randint(0,4))}\n"
                               "print(json.dumps({\"root\": v(0), \"more\": [v(0) for _ in range(30)]}))'";
    PeerResult doc = runPeer(script);
    ASSERT_EQ(doc.status, 0);
    const std::string out = roundTrip(doc.out);
    EXPECT_EQ(jqCanonical(out), jqCanonical(doc.out));
}
